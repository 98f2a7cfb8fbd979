// The chainer's UTF-16 text fields with text beyond U+FFFF, for both widths of wchar_t.
#include <gtest/gtest.h>

#include <vector>

#include "runners/ChainerLayout.h"

TEST(ChainerField, TextBeyondTheBasicPlaneKeepsItsCodePoints) {
    std::vector<uint8_t> field(2 * chainer::kNameUnits, 0xAA);
    chainer::WriteUtf16Field(field.data(), chainer::kNameUnits, L"Setup \U0001F600 \u4e2d");
    // The field holds the pair as two little-endian units.
    const std::vector<uint8_t> pair{0x3D, 0xD8, 0x00, 0xDE};
    EXPECT_TRUE(std::equal(pair.begin(), pair.end(), field.begin() + 2 * 6));

    EXPECT_EQ(chainer::ReadUtf16Field(field.data(), chainer::kNameUnits), L"Setup \U0001F600 \u4e2d");
    EXPECT_EQ(chainer::ReadUtf16Field<std::u32string>(field.data(), chainer::kNameUnits),
              U"Setup \U0001F600 \u4e2d");
    EXPECT_EQ(chainer::ReadUtf16Field<std::u16string>(field.data(), chainer::kNameUnits),
              u"Setup \U0001F600 \u4e2d");
}

TEST(ChainerField, APairCutByTheFieldsEndAndLoneSurrogatesStayUnits) {
    // "a", a high surrogate, "b"; then a pair whose low half lies beyond the field's units.
    const std::vector<uint8_t> lone{'a', 0, 0x3D, 0xD8, 'b', 0, 0x3D, 0xD8, 0x00, 0xDE};
    EXPECT_EQ(chainer::ReadUtf16Field<std::u16string>(lone.data(), 4),
              (std::u16string{u'a', 0xD83D, u'b', 0xD83D}));
    EXPECT_EQ(chainer::ReadUtf16Field<std::u32string>(lone.data(), 4),
              (std::u32string{U'a', 0xD83D, U'b', 0xD83D}));
    EXPECT_EQ(chainer::ReadUtf16Field<std::u32string>(lone.data(), 5),
              (std::u32string{U'a', 0xD83D, U'b', U'\U0001F600'}));
}

// Command lines in the Windows form: splitting any text never crashes, and any list of
// arguments, quoted and joined as the runners build a setup's parameters, splits back into the
// same list, also behind a quoted program.
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/CommandLine.h"
#include "platform/TextConv.h"

namespace {

std::wstring Join(const std::vector<std::wstring>& args) {
    std::wstring text;
    for (const std::wstring& arg : args) {
        if (!text.empty()) text.push_back(L' ');
        text += platform::QuoteArgument(arg);
    }
    return text;
}

// Quotes every argument, splits the result and compares; then the same behind a program.
void CheckRoundTrip(const std::vector<std::wstring>& args, const std::wstring& program) {
    const std::wstring parameters = Join(args);
    FUZZ_CHECK(platform::SplitArguments(parameters) == args);

    // The program's own rule has no escapes: only a name without quotes comes back whole.
    std::wstring name;
    for (wchar_t c : program)
        if (c != L'"') name.push_back(c);
    std::vector<std::wstring> expected{name};
    expected.insert(expected.end(), args.begin(), args.end());
    FUZZ_CHECK(platform::SplitCommandLine(L"\"" + name + L"\" " + parameters) == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::wstring text = platform::Utf8ToWideLenient(bytes);

    const std::vector<std::wstring> whole = platform::SplitCommandLine(text);
    const std::vector<std::wstring> split = platform::SplitArguments(text);
    FUZZ_CHECK(text.empty() == whole.empty());
    CheckRoundTrip(split, whole.empty() ? L"" : whole[0]);

    // Arguments taken literally: the input cut at zero bytes, blanks, quotes and backslashes kept.
    std::vector<std::wstring> literal(1);
    for (wchar_t c : text) {
        if (c == L'\0')
            literal.emplace_back();
        else
            literal.back().push_back(c);
    }
    CheckRoundTrip(literal, literal.front());
    return 0;
}

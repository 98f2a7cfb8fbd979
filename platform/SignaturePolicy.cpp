/*
 * Parses publisher pins and the revocation setting from text, matches a leaf certificate against
 * pins, and keeps a per-thread policy pointer. Parsing is all-or-nothing: one bad pin turns the
 * whole list into a single default pin of kind Never. MatchesPublisherPins skips that pin, so the
 * list stays non-empty yet matches no signer. CSignaturePolicyScope swaps t_pPolicy and restores
 * it on destruction, and ThreadSignaturePolicy copies the innermost policy.
 */
#include "platform/SignaturePolicy.h"

#include "platform/TextConv.h"

#ifndef MOVELO_PRODUCT_PUBLISHER_PINS
// Used only when the build does not define the macro; it is in the format ParsePublisherPins
// reads.
#define MOVELO_PRODUCT_PUBLISHER_PINS L"subject:Vantorel Movelo|Vantorel Code Signing CA"
#endif

namespace platform {

// The release build names the vendor's key(s) through the build option of the same name.
const wchar_t kProductPublisherPins[] = MOVELO_PRODUCT_PUBLISHER_PINS;
// Microsoft signs its installers with leaves named "Microsoft Corporation" from these issuing CAs.
const wchar_t kFrameworkPublisherPins[] =
    L"subject:Microsoft Corporation|Microsoft Code Signing PCA;"
    L"subject:Microsoft Corporation|Microsoft Code Signing PCA 2010;"
    L"subject:Microsoft Corporation|Microsoft Code Signing PCA 2011";

namespace {

// Points at the policy of the innermost live scope on this thread, or is null when there is none.
thread_local const SignaturePolicy* t_pPolicy = nullptr;

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool ParsePin(const std::string& text, PublisherPin& pin) {
    static const std::string kSha256 = "sha256:";
    static const std::string kSubject = "subject:";
    if (text.compare(0, kSha256.size(), kSha256) == 0) {
        const std::string hex = text.substr(kSha256.size());
        // 64 hex digits make the 32 bytes MatchesPublisherPins compares; each pair gives one byte,
        // so "a3" gives 10*16+3 = 163.
        if (hex.size() != 64) return false;
        pin.kind = PublisherPin::Kind::KeySha256;
        pin.keySha256.clear();
        for (size_t i = 0; i < hex.size(); i += 2) {
            const int high = HexValue(hex[i]);
            const int low = HexValue(hex[i + 1]);
            if (high < 0 || low < 0) return false;
            pin.keySha256.push_back(static_cast<char>(high * 16 + low));
        }
        return true;
    }
    if (text.compare(0, kSubject.size(), kSubject) == 0) {
        const std::string names = text.substr(kSubject.size());
        const size_t bar = names.find('|');
        // Exactly one bar: "subject:A|B" gives subject A and issuer B, while a second bar or an
        // empty side rejects the pin.
        if (bar == std::string::npos || names.find('|', bar + 1) != std::string::npos) return false;
        pin.kind = PublisherPin::Kind::Subject;
        pin.subject = names.substr(0, bar);
        pin.issuer = names.substr(bar + 1);
        return !pin.subject.empty() && !pin.issuer.empty();
    }
    return false;
}

}  // namespace

std::vector<PublisherPin> ParsePublisherPins(const std::wstring& text) {
    const std::string utf8 = WideToUtf8(text);
    std::vector<PublisherPin> pins;
    // Empty output for non-empty input is taken as a failed conversion and handled like a
    // malformed pin.
    if (utf8.empty() != text.empty()) return {PublisherPin{}};  // not convertible
    if (Trimmed(utf8).empty()) return pins;
    size_t start = 0;
    for (;;) {
        const size_t end = utf8.find(';', start);
        // Without a further ';' the rest of the text is taken; an empty piece, as after a trailing
        // ';', fails ParsePin and rejects the whole list.
        const std::string one = Trimmed(utf8.substr(start, end == std::string::npos ? end : end - start));
        PublisherPin pin;
        if (!ParsePin(one, pin)) return {PublisherPin{}};
        pins.push_back(pin);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return pins;
}

RevocationOffline ParseRevocationOffline(const std::wstring& text) {
    std::wstring lower;
    for (wchar_t c : text)
        lower.push_back(c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c);
    // Only ASCII letters are folded, so "FAIL" gives Fail, while any other text keeps Allow.
    return lower == L"fail" ? RevocationOffline::Fail : RevocationOffline::Allow;
}

bool MatchesPublisherPins(const std::vector<PublisherPin>& pins, const std::string& keySha256,
                          const std::string& subjectCn, const std::string& issuerCn) {
    if (pins.empty()) return true;
    for (const PublisherPin& pin : pins) {
        switch (pin.kind) {
            case PublisherPin::Kind::KeySha256:
                // The length check stops a hash of the wrong size from ever counting as a match.
                if (keySha256.size() == 32 && pin.keySha256 == keySha256) return true;
                break;
            case PublisherPin::Kind::Subject:
                // An empty subject never matches, and the issuer must be equal too.
                if (!subjectCn.empty() && pin.subject == subjectCn && pin.issuer == issuerCn) return true;
                break;
            case PublisherPin::Kind::Never:
                break;
        }
    }
    return false;
}

CSignaturePolicyScope::CSignaturePolicyScope(const SignaturePolicy& policy) : m_pPrevious(t_pPolicy) {
    t_pPolicy = &policy;
}

CSignaturePolicyScope::~CSignaturePolicyScope() {
    t_pPolicy = m_pPrevious;
}

SignaturePolicy ThreadSignaturePolicy(const std::wstring& roots) {
    SignaturePolicy policy = t_pPolicy != nullptr ? *t_pPolicy : SignaturePolicy{};
    policy.roots = roots;
    return policy;
}

}  // namespace platform

/*
 * Splits Windows-style command lines into arguments, and quotes one argument so that it splits
 * back unchanged. SplitCommandLine reads the program with its own simple quote rule and passes the
 * rest to SplitFrom, which SplitArguments also uses directly. SplitFrom alternates SkipBlanks and
 * ReadArgument; ReadArgument leaves the position on the blank that ends each argument.
 * QuoteArgument produces exactly the escaping that ReadArgument undoes.
 */
#include "platform/CommandLine.h"

namespace platform {
namespace {

bool IsBlank(wchar_t c) {
    return c == L' ' || c == L'\t';
}

void SkipBlanks(const std::wstring& text, size_t& pos) {
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
}

// Reads one argument after the first from `pos`; leaves `pos` on the blank that ends it.
std::wstring ReadArgument(const std::wstring& text, size_t& pos) {
    std::wstring arg;
    bool quoted = false;
    while (pos < text.size()) {
        const wchar_t c = text[pos];
        if (c == L'\\') {
            // The whole run of backslashes is counted first, because what they mean depends on
            // whether a quote follows. Three backslashes and a quote give one backslash and a
            // literal quote; two and a quote give one backslash, and the quote toggles quoting.
            size_t slashes = 0;
            while (pos < text.size() && text[pos] == L'\\') {
                ++slashes;
                ++pos;
            }
            if (pos < text.size() && text[pos] == L'"') {
                arg.append(slashes / 2, L'\\');
                if (slashes % 2 == 1) {
                    arg.push_back(L'"');
                    ++pos;
                }
                // an even count leaves the quote to the next turn, where it opens or closes quoting
            } else {
                arg.append(slashes, L'\\');
            }
            continue;
        }
        if (c == L'"') {
            // Inside quotes, a doubled quote gives one literal quote and quoting stays on, so
            // "a""b" reads as a"b.
            if (quoted && pos + 1 < text.size() && text[pos + 1] == L'"') {
                arg.push_back(L'"');
                pos += 2;
                continue;
            }
            quoted = !quoted;
            ++pos;
            continue;
        }
        // A blank inside quotes is kept as part of the argument.
        if (!quoted && IsBlank(c)) break;
        arg.push_back(c);
        ++pos;
    }
    return arg;
}

std::vector<std::wstring> SplitFrom(const std::wstring& text, size_t pos) {
    std::vector<std::wstring> args;
    SkipBlanks(text, pos);
    // Blanks are skipped after every argument, so trailing blanks give no empty argument; "" still
    // gives an empty one, because ReadArgument consumes both quotes.
    while (pos < text.size()) {
        args.push_back(ReadArgument(text, pos));
        SkipBlanks(text, pos);
    }
    return args;
}

}  // namespace

std::vector<std::wstring> SplitCommandLine(const std::wstring& commandLine) {
    if (commandLine.empty()) return {};
    // The program: quotes open and close quoting and are dropped; there are no escapes.
    size_t pos = 0;
    std::wstring program;
    bool quoted = false;
    for (; pos < commandLine.size(); ++pos) {
        const wchar_t c = commandLine[pos];
        if (c == L'"') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && IsBlank(c)) break;
        program.push_back(c);
    }
    // The program is kept even when it is empty, as for a line that starts with a blank.
    std::vector<std::wstring> args{program};
    for (std::wstring& arg : SplitFrom(commandLine, pos)) args.push_back(std::move(arg));
    return args;
}

std::vector<std::wstring> SplitArguments(const std::wstring& parameters) {
    return SplitFrom(parameters, 0);
}

std::wstring QuoteArgument(const std::wstring& text) {
    std::wstring out = L"\"";
    size_t slashes = 0;
    for (wchar_t c : text) {
        if (c == L'\\') {
            ++slashes;
            continue;
        }
        if (c == L'"') {
            // A quote's preceding backslashes are doubled, and one more escapes the quote itself:
            // a\"b becomes "a\\\"b", which reads back as a\"b.
            out.append(slashes * 2 + 1, L'\\');
        } else {
            // Backslashes before any other character stay as they are, so C:\dir comes out as
            // "C:\dir".
            out.append(slashes, L'\\');
        }
        slashes = 0;
        out.push_back(c);
    }
    out.append(slashes * 2, L'\\');  // they stand before the closing quote
    out.push_back(L'"');
    return out;
}

}  // namespace platform

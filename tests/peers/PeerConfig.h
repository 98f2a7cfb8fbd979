#pragma once
// How a stand-in setup program learns what the test wants of it. Its command line belongs to the
// installer, so everything else comes from a small file beside the program: "<program path>.ini"
// (the program path being its first argument), section [Peer], "key=value" lines. Without the
// file, or for a missing key, a peer behaves as the real program would on this machine: the
// registry store in its default folder, the default named-object scope, a normal installation.
//
//   mode            normal (default) or a fault: see each peer
//   step_ms         pause between progress steps (default 20)
//   linger_ms       how long the product setup stays after its last progress text (default 500)
//   registry_root   folder of the registry store (product setup)
//   machine         amd64 or x86: the machine the registry store models (default: this one)
//   product_exe     file name of the product executable made in /DIR (default MoveloApp.exe)
//   object_scope    named-object scope of the chainer section (framework installer)
//   install_result  HRESULT written as the install result, decimal or 0x hex (framework installer)
//   args_file       where the peer writes the arguments it received, one per line
//   answer_file     where the framework installer writes each answer it got
#include <map>
#include <string>

#include "platform/ProfileSection.h"
#include "platform/TextConv.h"

namespace peers {

class CPeerConfig {
public:
    explicit CPeerConfig(const std::string& programPath) {
        const std::wstring path = platform::Utf8ToWideLenient(programPath + ".ini");
        for (const std::wstring& line : platform::ReadProfileSectionLines(L"Peer", path)) {
            const size_t eq = line.find(L'=');
            if (eq == std::wstring::npos || eq == 0) continue;
            m_mapValues[platform::WideToUtf8(line.substr(0, eq))] = platform::WideToUtf8(line.substr(eq + 1));
        }
    }

    std::string Get(const std::string& key, const std::string& fallback = "") const {
        const auto it = m_mapValues.find(key);
        return it == m_mapValues.end() || it->second.empty() ? fallback : it->second;
    }

    // 64 bits: "long" has 32 on Windows, too few for an HRESULT written in hex.
    long long GetNumber(const std::string& key, long long fallback) const {
        const std::string text = Get(key);
        return text.empty() ? fallback : std::stoll(text, nullptr, 0);
    }

private:
    std::map<std::string, std::string> m_mapValues;
};

}  // namespace peers

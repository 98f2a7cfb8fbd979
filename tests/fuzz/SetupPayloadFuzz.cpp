// What a demo setup program reads from its own image (the files it installs and its settings):
// any image reads without crashing, as a payload or as none; a damaged one leaves nothing behind.
#include <string>

#include "FuzzSupport.h"
#include "demo/SetupPayload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string program(reinterpret_cast<const char*>(data), size);
    const std::string bare = demo::CSetupPayload::WithoutSignature(program);
    FUZZ_CHECK(program.compare(0, bare.size(), bare) == 0);

    demo::CSetupPayload payload;
    if (!payload.Parse(program)) {
        FUZZ_CHECK(payload.Settings().empty());
        return 0;
    }
    // The settings as the demo setups read them.
    payload.Setting("registry_root");
    payload.Setting("object_scope");
    const long step = payload.SettingNumber("step_ms", 150, 0, 60000);
    FUZZ_CHECK(step >= 0 && step <= 60000);
    for (const auto& [key, value] : payload.Settings()) {
        FUZZ_CHECK(!key.empty());
        FUZZ_CHECK(payload.Setting(key, "fallback") == (value.empty() ? "fallback" : value));
    }
    return 0;
}

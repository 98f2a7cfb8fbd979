// A harness for the replay driver's own tests: it aborts on an input that starts with "crash", as a
// harness does when its code under test breaks, and accepts everything else.
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size >= 5 && std::memcmp(data, "crash", 5) == 0) std::abort();
    return 0;
}

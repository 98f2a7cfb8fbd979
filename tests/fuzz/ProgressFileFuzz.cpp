// The product setup's progress file, which the setup (another program) keeps writing: the
// runner's reader gives, and reports, a progress between 0 and 100 for any contents; the page
// control turns what is reported into a whole percentage and a bar position.
#include <cmath>
#include <string>

#include "FuzzSupport.h"
#include "runners/ConfigOLInteract.h"

namespace {

bool IsPercent(double value) {
    return std::isfinite(value) && value >= 0 && value <= 100;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzzsupport::ScratchFolder() + "progress.txt";
    fuzzsupport::WriteFile(path, data, size);

    bool reportedPercent = true;
    CConfigOLInteract runner(
        L"/nonexistent/MoveloSetup.exe", std::wstring(path.begin(), path.end()), L"Vantorel Movelo",
        [&](const std::wstring&, double percent) { reportedPercent &= IsPercent(percent); });
    const double progress = runner.GetProgress();
    FUZZ_CHECK(IsPercent(progress));
    FUZZ_CHECK(reportedPercent);
    return 0;
}

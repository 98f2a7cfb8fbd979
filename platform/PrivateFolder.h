#pragma once
// Where the process's private temporary folder is made, and who may enter it: the decision alone,
// so that it can be tested where integrity levels cannot be shown. The folder holds the checked
// copies of the setups, which start from there. An elevated process must not make it in the
// user's own temporary folder, which the user's unelevated programs can write: they could swap a
// copy or put DLLs beside it. It goes into the system's temporary folder instead (where nobody
// but administrators can delete or rename what another made, and a name taken first is simply
// skipped), with a protected access list for SYSTEM and Administrators only and a High integrity
// label. Not elevated, the user's temporary folder serves: nothing crosses a boundary there.
// Windows only in use; pure text, so it builds everywhere.
#include <string>

namespace platform {

// Full access for SYSTEM and Administrators, inherited by everything inside, nothing inherited
// from above; no write from below High integrity.
inline constexpr const wchar_t* kAdminOnlyFolderSddl =
    L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)S:(ML;OICI;NW;;;HI)";
// The same without the label, for when a label cannot be set (logged).
inline constexpr const wchar_t* kAdminOnlyFolderSddlWithoutLabel = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";

struct PrivateFolderPlan {
    std::wstring base;  // the folder to make it in
    bool adminOnly;     // made with kAdminOnlyFolderSddl; otherwise it inherits from `base`
};

// `userTemp`: the user's temporary folder; `windowsFolder`: the system's Windows folder (as the
// system tells it, never from the environment, which the user sets). Separators as given.
PrivateFolderPlan PlanPrivateFolder(bool elevated, const std::wstring& userTemp,
                                    const std::wstring& windowsFolder);

}  // namespace platform

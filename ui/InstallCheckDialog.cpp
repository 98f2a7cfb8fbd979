/*
 * Gives CMessageDialog its class name, layout, sign image and title key.
 */
#include "ui/InstallCheckDialog.h"

#include "ui/WindowTitles.h"

CInstallCheckDialog::CInstallCheckDialog()
    : CMessageDialog(CLook{L"CInstallCheckDialog", L"InstallCheckUI.xml", L"file='Sigh.png'", true,
                           kInstallCheckTitleKey}) {}

#include "ui/InstallCheckDialog.h"

CInstallCheckDialog::CInstallCheckDialog()
    : CMessageDialog(CLook{L"CInstallCheckDialog", L"InstallCheckUI.xml", L"file='Sigh.png'", true}) {}

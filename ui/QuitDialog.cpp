#include "ui/QuitDialog.h"

CQuitDialog::CQuitDialog()
    : CMessageDialog(CLook{L"CQuitDialog", L"QuitUI.xml", L"file='inquiry.png'", false}) {}

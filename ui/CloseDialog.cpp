#include "ui/CloseDialog.h"

CCloseDialog::CCloseDialog()
    : CMessageDialog(CLook{L"CloseDialog", L"CloseUI.xml", L"file='inquiry.png'", false}) {}

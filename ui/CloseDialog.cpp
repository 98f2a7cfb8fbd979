/*
 * Gives the shared message dialog the close question's layout, window name, picture and title key.
 */
#include "ui/CloseDialog.h"

#include "ui/WindowTitles.h"

CCloseDialog::CCloseDialog()
    : CMessageDialog(CLook{L"CloseDialog", L"CloseUI.xml", L"file='inquiry.png'", false, kQuitTitleKey}) {}

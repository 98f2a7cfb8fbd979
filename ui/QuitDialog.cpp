/*
 * Gives CMessageDialog the quit dialog's class name, layout, picture and title key.
 */
#include "ui/QuitDialog.h"

#include "ui/WindowTitles.h"

CQuitDialog::CQuitDialog()
    : CMessageDialog(CLook{L"CQuitDialog", L"QuitUI.xml", L"file='inquiry.png'", false, kQuitTitleKey}) {}

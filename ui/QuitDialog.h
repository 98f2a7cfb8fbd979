#pragma once
// The dialog with which the main window's close button asks whether to quit the installation (see
// CMessageDialog for the answers and result codes).
#include "ui/MessageDialog.h"

class CQuitDialog : public CMessageDialog {
public:
    CQuitDialog();
};

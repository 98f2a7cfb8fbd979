#pragma once
// The dialog with which start-up asks whether to go on when a previous installation is registered (see
// CMessageDialog for the answers and result codes).
#include "ui/MessageDialog.h"

class CInstallCheckDialog : public CMessageDialog {
public:
    CInstallCheckDialog();
};

#pragma once
// The dialog with which the download window's close button, while the flow is going, asks whether to close
// now or start the product first (see CMessageDialog for the answers and result codes).
#include "ui/MessageDialog.h"

class CCloseDialog : public CMessageDialog {
public:
    CCloseDialog();
};

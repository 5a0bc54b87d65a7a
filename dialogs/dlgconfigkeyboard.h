#pragma once

#include "dialogs/modelessdialog.h"

// The open flag of this dialog is process-wide: other parts of the program
// look at it to know whether the dialog is up.
extern bool theKeyboardDialogOpen;

// Dialog 150, "Tastaturkonfiguration". So far an empty window that the main frame opens
// and closes; its controls are still to be built.
class CDlgConfigKeyboard : public CModelessDialog {
    Q_OBJECT
public:
    enum { IDD = 150 };
    explicit CDlgConfigKeyboard(QWidget* parent = nullptr);

    bool& OpenFlag() override { return theKeyboardDialogOpen; }
};

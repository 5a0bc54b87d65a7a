#pragma once

#include "dialogs/modelessdialog.h"

// The open flag of this dialog is process-wide: other parts of the program
// look at it to know whether the dialog is up.
extern bool theJoystickDialogOpen;

// Dialog 151, "Konfiguration des Joysticks". So far an empty window that the main frame opens
// and closes; its controls are still to be built.
class CDlgConfigJoystick : public CModelessDialog {
    Q_OBJECT
public:
    enum { IDD = 151 };
    explicit CDlgConfigJoystick(QWidget* parent = nullptr);

    bool& OpenFlag() override { return theJoystickDialogOpen; }
};

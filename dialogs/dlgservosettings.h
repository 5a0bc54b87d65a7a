#pragma once

#include "dialogs/modelessdialog.h"

// Dialog 138, "Servoeinstellungen". So far an empty window that the main frame opens
// and closes; its controls are still to be built.
class CDlgServoSettings : public CModelessDialog {
    Q_OBJECT
public:
    enum { IDD = 138 };
    explicit CDlgServoSettings(QWidget* parent = nullptr);
};

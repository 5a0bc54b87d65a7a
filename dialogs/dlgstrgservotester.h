#pragma once

#include "dialogs/modelessdialog.h"

// Dialog 131, "Servotester". So far an empty window that the main frame opens
// and closes; its controls are still to be built.
class CDlgStrgServoTester : public CModelessDialog {
    Q_OBJECT
public:
    enum { IDD = 131 };
    explicit CDlgStrgServoTester(QWidget* parent = nullptr);
};

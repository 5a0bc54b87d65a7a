#pragma once

#include "dialogs/modelessdialog.h"

// Dialog 136, "Objekte". So far an empty window that the main frame opens
// and closes; its controls are still to be built.
class CDlgObjectSettings : public CModelessDialog {
    Q_OBJECT
public:
    enum { IDD = 136 };
    explicit CDlgObjectSettings(QWidget* parent = nullptr);
};

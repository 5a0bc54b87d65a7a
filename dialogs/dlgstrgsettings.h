#pragma once

#include "dialogs/modelessdialog.h"

// Dialog 130, "Steuerungseinstellungen". So far an empty window that the main frame opens
// and closes; its controls are still to be built.
class CDlgStrgSettings : public CModelessDialog {
    Q_OBJECT
public:
    enum { IDD = 130 };
    explicit CDlgStrgSettings(QWidget* parent = nullptr);
};

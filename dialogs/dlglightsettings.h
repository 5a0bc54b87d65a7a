#pragma once

#include "dialogs/modelessdialog.h"

// Dialog 134, "Beleuchtung". So far an empty window that the main frame opens
// and closes; its controls are still to be built.
class CDlgLightSettings : public CModelessDialog {
    Q_OBJECT
public:
    enum { IDD = 134 };
    explicit CDlgLightSettings(QWidget* parent = nullptr);
};

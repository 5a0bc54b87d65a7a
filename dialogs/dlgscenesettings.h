#pragma once

#include "dialogs/modelessdialog.h"

// Dialog 132, "Szeneneinstellungen". So far an empty window that the main frame opens
// and closes; its controls are still to be built.
class CDlgSceneSettings : public CModelessDialog {
    Q_OBJECT
public:
    enum { IDD = 132 };
    explicit CDlgSceneSettings(QWidget* parent = nullptr);
};

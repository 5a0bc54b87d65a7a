#pragma once

#include "dialogs/modelessdialog.h"

// Dialog 133, "SzenenViewpoints". So far an empty window that the main frame opens
// and closes; its controls are still to be built.
class CDlgSceneNavigation : public CModelessDialog {
    Q_OBJECT
public:
    enum { IDD = 133 };
    explicit CDlgSceneNavigation(QWidget* parent = nullptr);
};

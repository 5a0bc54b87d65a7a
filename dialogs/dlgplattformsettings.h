#pragma once

#include "dialogs/modelessdialog.h"

// Dialog 139, "Plattfomeinstellungen". So far an empty window that the main frame opens
// and closes; its controls are still to be built.
class CDlgPlattformSettings : public CModelessDialog {
    Q_OBJECT
public:
    enum { IDD = 139 };
    explicit CDlgPlattformSettings(QWidget* parent = nullptr);
};

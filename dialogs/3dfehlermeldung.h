#pragma once

#include <QDialog>

class QLabel;

// Dialog 157: the notice of 3D mode when no second display is found. The
// user can neither operate nor close it; leaving 3D mode takes it away.
class C3DFehlerMeldung : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 157 };
    explicit C3DFehlerMeldung(QWidget* parent = nullptr);

private:
    QLabel* m_pText;
};

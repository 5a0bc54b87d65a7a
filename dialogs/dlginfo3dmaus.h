#pragma once

#include <QDialog>

// Dialog 152, "Info zur 3D-Maus": shown on request, without an open flag.
// So far an empty window; its texts are still to be built.
class DlgInfo3DMaus : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 152 };
    explicit DlgInfo3DMaus(QWidget* parent = nullptr);
};

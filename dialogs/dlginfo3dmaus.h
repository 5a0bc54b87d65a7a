#pragma once

#include <memory>

#include <QDialog>

namespace Ui {
class DlgInfo3DMaus;
}

// Dialog 152, "Info zur 3D-Maus": two texts on using the 3D mouse and OK,
// which closes it. Shown on request, without an open flag; it exchanges no
// data.
class DlgInfo3DMaus : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 152 };
    explicit DlgInfo3DMaus(QWidget* parent = nullptr);
    ~DlgInfo3DMaus() override;

private:
    std::unique_ptr<Ui::DlgInfo3DMaus> m_ui;
};

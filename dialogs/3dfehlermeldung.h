#pragma once

#include <memory>

#include <QDialog>

namespace Ui {
class C3DFehlerMeldung;
}

// Dialog 157: the notice of 3D mode when no second display is found. It is
// disabled, so the user can neither operate nor close it, and it never takes
// the keys from the stereo views; leaving 3D mode takes it away.
class C3DFehlerMeldung : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 157 };
    explicit C3DFehlerMeldung(QWidget* parent = nullptr);
    ~C3DFehlerMeldung() override;

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    std::unique_ptr<Ui::C3DFehlerMeldung> m_ui;
};

#pragma once

#include <memory>

#include <QDialog>

namespace Ui {
class C3DFehlerMeldung;
}

// Dialog 157: the notice of 3D mode when no second display is found. It is
// disabled, so the user can neither operate nor close it, and it never takes
// the keys from the stereo views: the window refuses the focus, and a key
// that reaches it all the same (a window manager that focuses it anyway) goes
// on to its parent, the main frame, which hands it to the main view, Esc
// included. Leaving 3D mode takes it away.
class C3DFehlerMeldung : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 157 };
    explicit C3DFehlerMeldung(QWidget* parent = nullptr);
    ~C3DFehlerMeldung() override;

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    std::unique_ptr<Ui::C3DFehlerMeldung> m_ui;
};

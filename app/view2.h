#pragma once

#include <QWidget>

class QWindow;

// One of the two borderless windows of 3D mode (templates 156 and 155). The
// frame creates both hidden with its own window; while 3D mode is on they
// show the scene from the two eye positions (the render context draws into
// them). They draw nothing themselves and pass their input to the main view,
// each event once: keys, mouse buttons, movement (also without a button) and
// the wheel with the coordinates of their own client area, activation and
// the focus received; a paint asks the main view to draw. So keyboard,
// mouse, joystick and 3D mouse work in 3D mode as in the main view.
//
// The main view is looked up at every event (the frame that
// "m_pCMainFrame" names); without one, events are dropped.
//
// Threads: user-interface thread.
class CView2 : public QWidget {
    Q_OBJECT
public:
    explicit CView2(int nTemplate);

    // Makes the window a hidden, borderless top-level window of parent.
    bool Create(QWidget* parent);

    int TemplateId() const { return m_nTemplate; }

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    static QWindow* MainView();

    int m_nTemplate;
};

#pragma once

class QWindow;

// What the views, the render context and the commands need of the main frame,
// without depending on the frame's widgets. The frame implements it and
// registers itself as "m_pMainWnd"; TheMainFrame() finds it there through the
// lookup the application installs.
class IMainFrame {
public:
    virtual ~IMainFrame() = default;

    // The number of the last command given to the command executor; the
    // movement bar shows that button pressed, 0 = none. Written from every
    // thread that moves, so implementations keep it atomic.
    virtual void SetActiveMove(int nCommand) = 0;
    virtual int GetActiveMove() const = 0;

    // The two borderless stereo views of 3D mode (null until they exist).
    // RedrawViews draws into them instead of the main view while the second
    // one is visible.
    virtual QWindow* StereoView(int nIndex) const = 0;  // 0 = view 2A, 1 = view 2B
};

// The registered main frame, or null before it is built and after it is gone.
// The application installs the lookup (it owns the named-window registry);
// without one there is no frame.
IMainFrame* TheMainFrame();
void SetMainFrameLookup(IMainFrame* (*lookup)());

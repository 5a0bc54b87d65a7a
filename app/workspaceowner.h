#pragma once

#include <functional>
#include <memory>

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include "model/workspace.h"
#include "model/workspaceworker.h"
#include "scene/workspacedrawing.h"

// Keeps the workspace view up to date without ever making the window wait.
// A short watch timer looks at the platform's pose and the hexapod's
// geometry under the motion core's lock, which a move holds for microseconds
// only (it never waits for the line). After every move it recomputes the room left along
// each axis (a few hundred poses, well under a millisecond); when the
// geometry or the orientation changed while the workspace is shown, it asks
// the worker thread for a new workspace, at most every kMinRequestGapMs
// while a slider is dragged. Finished results are handed to the drawing on
// this thread, and progress goes to the status line.
//
// The main frame calls GeometryChanged once the scene has loaded the
// platform and the servos, so the first look need not wait for a tick. The
// dialogs that change the geometry do not call it: the watch notices their
// change at its next tick.
//
// Threads: user-interface thread only (the worker's handlers post to it).
class CWorkspaceOwner : public QObject {
    Q_OBJECT
public:
    static constexpr int kWatchPeriodMs = 50;
    static constexpr int kMinRequestGapMs = 250;
    static constexpr float kStep = 0.25f;  // cm

    explicit CWorkspaceOwner(QObject* parent = nullptr);
    // Stops a running computation and waits for the worker.
    ~CWorkspaceOwner() override;

    // Whether the workspace is computed and drawn; the ranges are kept up
    // to date either way.
    void SetShown(bool bOn);
    bool IsShown() const { return m_bShown; }

    // The geometry has changed: recompute at the next tick.
    void GeometryChanged();

    // One look at pose and geometry; the watch timer calls it.
    void Poll();

    const workspaceRanges& Ranges() const { return m_ranges; }
    CWorkspaceDrawing& Drawing() { return m_drawing; }
    // The generation of the result drawn now (0: none yet).
    long DrawnGeneration() const { return m_nDrawnGeneration; }
    long RequestedGeneration() const { return m_nRequestedGeneration; }

    void SetStatusHandler(std::function<void(const QString&)> handler) { m_onStatus = std::move(handler); }
    void SetRangesHandler(std::function<void(const workspaceRanges&)> handler) { m_onRanges = std::move(handler); }
    void SetRedrawHandler(std::function<void()> handler) { m_onRedraw = std::move(handler); }

private:
    void Request();
    void OnResult(const std::shared_ptr<const workspaceResult>& result);
    void Status(const QString& text);

    CWorkspaceDrawing m_drawing;
    std::unique_ptr<CWorkspaceWorker> m_pWorker;
    QTimer m_watch;
    QElapsedTimer m_sinceRequest;
    hexapodGeometry m_geometry;
    motionLimits m_limits;  // only the bounds: the workspace keeps to them
    Pose m_pose;
    bool m_bSeen = false;
    bool m_bShown = false;
    bool m_bDirty = true;
    long m_nRequestedGeneration = 0;
    long m_nDrawnGeneration = 0;
    workspaceRanges m_ranges;
    std::function<void(const QString&)> m_onStatus;
    std::function<void(const workspaceRanges&)> m_onRanges;
    std::function<void()> m_onRedraw;
};

#include "app/workspaceowner.h"

#include <mutex>

#include "model/motioncore.h"
#include "model/plattform.h"

CWorkspaceOwner::CWorkspaceOwner(QObject* parent)
    : QObject(parent)
{
    // The worker's handlers run on its thread: they only post to this one.
    // A post to an owner that is gone is dropped by Qt.
    m_pWorker = std::make_unique<CWorkspaceWorker>(
        [this](std::shared_ptr<const workspaceResult> result) {
            QMetaObject::invokeMethod(this, [this, result] { OnResult(result); }, Qt::QueuedConnection);
        },
        [this](long generation, long checked) {
            QMetaObject::invokeMethod(
                this,
                [this, generation, checked] {
                    if (generation == m_nRequestedGeneration && m_bShown)
                        Status(QStringLiteral("Arbeitsraum wird berechnet … %1 Punkte geprüft").arg(checked));
                },
                Qt::QueuedConnection);
        });
    m_watch.setInterval(kWatchPeriodMs);
    connect(&m_watch, &QTimer::timeout, this, &CWorkspaceOwner::Poll);
    m_watch.start();
}

CWorkspaceOwner::~CWorkspaceOwner()
{
    m_watch.stop();
    // Joins the worker before the drawing and this object go.
    m_pWorker.reset();
}

void CWorkspaceOwner::SetShown(bool bOn)
{
    if (bOn == m_bShown)
        return;
    m_bShown = bOn;
    if (bOn) {
        m_bDirty = true;
        Poll();
    } else {
        m_pWorker->Cancel();
        m_nRequestedGeneration = 0;
        m_nDrawnGeneration = 0;
        m_drawing.Clear();
    }
}

void CWorkspaceOwner::GeometryChanged()
{
    m_bDirty = true;
    Poll();
}

void CWorkspaceOwner::Poll()
{
    hexapodGeometry geometry;
    Pose pose;
    if (!theMotionCore)
        return;
    theMotionCore->Read([&] {
        geometry = CaptureHexapodGeometry();
        if (thePlattform) {
            pose.position = thePlattform->GetPosition();
            pose.orientation = thePlattform->GetOrientation();
        }
        return 0;
    });
    // The bounds change with the configuration only; a change of them
    // changes the workspace as a geometry's does.
    const std::array<axisBounds, 6> bounds = theMotionCore->Limits().bounds;

    const bool bGeometry = !m_bSeen || !SameGeometry(geometry, m_geometry) || bounds != m_limits.bounds;
    const bool bOrientation = !m_bSeen || !BitwiseEqual(pose.orientation, m_pose.orientation);
    const bool bPosition = !m_bSeen || !BitwiseEqual(pose.position, m_pose.position);
    m_geometry = geometry;
    m_limits.bounds = bounds;
    m_pose = pose;
    m_bSeen = true;

    if (bGeometry || bOrientation || bPosition) {
        m_ranges = ComputeRanges(geometry, pose, kStep, m_limits);
        if (m_onRanges)
            m_onRanges(m_ranges);
    }
    if (bGeometry || bOrientation)
        m_bDirty = true;
    // From an unreachable pose there was nothing to show; from a reachable
    // one there may be now.
    if (bPosition && m_ranges.Movable() && m_drawing.Result()
        && (m_drawing.Result()->grid.failedServo != 0 || m_drawing.Result()->grid.boundAxis >= 0))
        m_bDirty = true;

    if (m_bShown && m_bDirty
        && (!m_sinceRequest.isValid() || m_sinceRequest.elapsed() >= kMinRequestGapMs))
        Request();
}

void CWorkspaceOwner::Request()
{
    m_bDirty = false;
    m_sinceRequest.start();
    m_nRequestedGeneration = m_pWorker->Request(m_geometry, m_pose, kStep, m_limits);
    Status(QStringLiteral("Arbeitsraum wird berechnet …"));
}

void CWorkspaceOwner::OnResult(const std::shared_ptr<const workspaceResult>& result)
{
    if (!m_bShown || result->generation != m_nRequestedGeneration)
        return;
    m_drawing.SetResult(result);
    m_nDrawnGeneration = result->generation;
    if (result->grid.failedServo != 0)
        Status(QStringLiteral("Arbeitsraum: Servo %1 erreicht die Plattform nicht").arg(result->grid.failedServo));
    else if (result->grid.boundAxis >= 0)
        Status(QStringLiteral("Arbeitsraum: Achse %1 außerhalb der Grenzen").arg(QLatin1String(AxisName(result->grid.boundAxis))));
    else
        Status(QStringLiteral("Arbeitsraum: %1 cm³").arg(result->grid.Volume(), 0, 'f', 1));
    if (m_onRedraw)
        m_onRedraw();
}

void CWorkspaceOwner::Status(const QString& text)
{
    if (m_onStatus)
        m_onStatus(text);
}

#pragma once

#include <QDockWidget>

#include "model/workspace.h"

class QLabel;

// "Bewegungsreserve": how far the platform can still go from where it is,
// along x, y, z (cm) and A, B, C (degrees), each way, and whether the
// servos' reach or a bound of section "limits" ends it. Read-only; the
// workspace owner fills it after every move.
//
// Threads: user-interface thread only.
class CWorkspacePanel : public QDockWidget {
    Q_OBJECT
public:
    explicit CWorkspacePanel(QWidget* parent = nullptr);

    void ShowRanges(const workspaceRanges& ranges);

    // The texts shown, for tests: axis 0 to 5, way 0 (minus) or 1 (plus).
    QString Text(int axis, int way) const;
    // What ends the room there: "Reichweite", "Grenze" or nothing.
    QString End(int axis, int way) const;
    QString Note() const;

private:
    QLabel* m_pValues[6][2] = {};
    QLabel* m_pEnds[6][2] = {};
    QLabel* m_pNote = nullptr;
};

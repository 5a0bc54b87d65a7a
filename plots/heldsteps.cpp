#include "plots/heldsteps.h"

QList<QPointF> HeldSteps(const QList<QPointF>& points)
{
    QList<QPointF> steps;
    steps.reserve(points.size() * 2);
    for (const QPointF& point : points) {
        if (!steps.isEmpty() && steps.back().y() != point.y())
            steps.append(QPointF(point.x(), steps.back().y()));
        steps.append(point);
    }
    return steps;
}

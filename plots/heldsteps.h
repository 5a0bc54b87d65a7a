#pragma once

#include <QList>
#include <QPointF>

// A curve of values that each hold until the next one (a servo keeps its
// command, the platform its pose): at each change a point at the new time
// with the old value comes first, so "hold, then jump" is drawn as a level
// line and an upright edge, never as a slope from the point before. Points in
// time order; at most twice as many come out.
QList<QPointF> HeldSteps(const QList<QPointF>& points);

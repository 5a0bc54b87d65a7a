#pragma once

#include <QColor>

// Six colours that the eye tells apart, one per servo (or per pose axis),
// the same in every plot of the program, so servo 2 has one colour whether
// it is drawn live or in a script's preview. Red and grey are kept for marks
// and bands; orange comes after x, y and z, which stay clear of the
// preview's orange bands where the link would ramp.
inline QColor SeriesColour(int n)
{
    static const QColor colours[6] = {QColor(31, 119, 180), QColor(44, 160, 44),  QColor(148, 103, 189),
                                      QColor(255, 127, 14), QColor(23, 190, 207), QColor(140, 86, 75)};
    return colours[n % 6];
}

#pragma once

#include <QColor>

// Six colours that the eye tells apart, one per servo (or per pose axis),
// the same in every plot of the program, so servo 2 has one colour whether
// it is drawn live or in a script's preview. Red, black and grey are kept
// for marks and bands.
inline QColor SeriesColour(int n)
{
    static const QColor colours[6] = {QColor(0x1f, 0x77, 0xb4), QColor(0xff, 0x7f, 0x0e), QColor(0x2c, 0xa0, 0x2c),
                                      QColor(0x94, 0x67, 0xbd), QColor(0x8c, 0x56, 0x4b), QColor(0x17, 0xbe, 0xcf)};
    return colours[n % 6];
}

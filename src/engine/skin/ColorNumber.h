// Colours are stored as numbers with red in the lowest byte, then green,
// then blue (skin files, the design of the windows).
#pragma once

#include <QColor>

inline QColor colorFromNumber(int number) { return QColor(number & 0xFF, (number >> 8) & 0xFF, (number >> 16) & 0xFF); }

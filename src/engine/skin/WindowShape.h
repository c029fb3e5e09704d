// The outline of the skinned main window and its move by the program itself.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>

// The region of all pixels of picture that do not have the key colour, the
// colour of the bottom-left pixel (compared by red, green and blue). The
// picture is converted to 24 bits per pixel in place. The region is made of
// one rectangle per run of window pixels, rows with equal runs merged into
// one band. A null picture gives an empty region.
QRegion buildWindowRegion(QImage& picture);

// Distance within which a window edge is pulled onto a work-area edge.
constexpr int kSnapDistance = 15;

// Where a window proposed at `proposed` ends up: each of its edges that lies
// within kSnapDistance of the same edge of workArea is moved onto it (left
// and top win when the window is about as large as the work area).
QPoint snapToWorkArea(const QRect& proposed, const QRect& workArea, int distance = kSnapDistance);

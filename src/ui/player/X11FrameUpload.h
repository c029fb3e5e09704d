// Sends small opaque frames straight to a window on an X11 server: one image
// request per area and one flush. Many times a second this costs far less
// than a round through Qt's backing store, whose copy of the window it
// leaves untouched.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <span>

class QWindow;

// The area of frame (an RGB32 image), shown at `at` in the window.
struct FramePiece {
  const QImage* frame;
  QRect area;
  QPoint at;
};

// Sends every piece, or none and returns false: when the window is not on
// X11, is scaled, or keeps its pixels in another layout than the frames.
bool uploadToX11Window(QWindow* window, std::span<const FramePiece> pieces);

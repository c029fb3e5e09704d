#include "X11FrameUpload.h"

#include <QGuiApplication>
#include <QHash>
#include <QVarLengthArray>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace {

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// What the pixels of one native window need: a graphics context, made only
// when they are laid out like RGB32 frames.
struct WindowTarget {
  xcb_gcontext_t context = XCB_NONE;
  uint8_t depth = 0;
};

// Whether pixels of visual at depth take 32 bits with 8 bits a colour in
// the order and the bytes of a QRgb (the host's byte order).
bool laidOutLikeRgb32(const xcb_setup_t* setup, xcb_visualid_t visual, uint8_t depth) {
  const uint8_t hostOrder = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? XCB_IMAGE_ORDER_LSB_FIRST : XCB_IMAGE_ORDER_MSB_FIRST;
  if (setup->image_byte_order != hostOrder) return false;
  bool thirtyTwoBits = false;
  for (auto format = xcb_setup_pixmap_formats_iterator(setup); format.rem; xcb_format_next(&format))
    if (format.data->depth == depth) thirtyTwoBits = format.data->bits_per_pixel == 32;
  if (!thirtyTwoBits) return false;
  for (auto screen = xcb_setup_roots_iterator(setup); screen.rem; xcb_screen_next(&screen))
    for (auto depths = xcb_screen_allowed_depths_iterator(screen.data); depths.rem; xcb_depth_next(&depths)) {
      if (depths.data->depth != depth) continue;
      for (auto type = xcb_depth_visuals_iterator(depths.data); type.rem; xcb_visualtype_next(&type)) {
        const xcb_visualtype_t& v = *type.data;
        if (v.visual_id != visual) continue;
        return (v._class == XCB_VISUAL_CLASS_TRUE_COLOR || v._class == XCB_VISUAL_CLASS_DIRECT_COLOR) &&
               v.red_mask == 0xff0000 && v.green_mask == 0xff00 && v.blue_mask == 0xff;
      }
    }
  return false;
}

// Asked of the server once per window: two round trips.
WindowTarget targetOf(xcb_connection_t* connection, xcb_window_t window) {
  static QHash<xcb_window_t, WindowTarget> targets;
  if (const auto known = targets.constFind(window); known != targets.cend()) return *known;
  const xcb_get_geometry_cookie_t geometryCookie = xcb_get_geometry(connection, window);
  const xcb_get_window_attributes_cookie_t attributesCookie = xcb_get_window_attributes(connection, window);
  const Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(connection, geometryCookie, nullptr),
                                                 &std::free);
  const Reply<xcb_get_window_attributes_reply_t> attributes(
      xcb_get_window_attributes_reply(connection, attributesCookie, nullptr), &std::free);
  WindowTarget target;
  if (geometry && attributes && laidOutLikeRgb32(xcb_get_setup(connection), attributes->visual, geometry->depth)) {
    target.context = xcb_generate_id(connection);
    target.depth = geometry->depth;
    xcb_create_gc(connection, target.context, window, 0, nullptr);
  }
  targets.insert(window, target);
  return target;
}

// The program's connection to the X server, null on other platforms. Asked
// of Qt once per application: the lookup costs more than a frame's upload.
xcb_connection_t* x11Connection() {
  static const QGuiApplication* askedOf = nullptr;
  static xcb_connection_t* connection = nullptr;
  if (askedOf != qGuiApp) {
    askedOf = qGuiApp;
    // Qt answers for X11 even on its other platforms, without a connection.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    connection = x11 ? x11->connection() : nullptr;
  }
  return connection;
}

}  // namespace

bool uploadToX11Window(QWindow* window, std::span<const FramePiece> pieces) {
  if (!window || !window->handle() || window->devicePixelRatio() != 1) return false;
  xcb_connection_t* connection = x11Connection();
  if (!connection) return false;
  constexpr size_t kRequestHeader = 24;
  const size_t requestBytes = size_t(xcb_get_maximum_request_length(connection)) * 4;
  for (const FramePiece& piece : pieces)
    if (piece.frame->format() != QImage::Format_RGB32 || piece.frame->devicePixelRatio() != 1 ||
        !piece.frame->rect().contains(piece.area) || kRequestHeader + piece.area.width() * sizeof(QRgb) > requestBytes)
      return false;
  const auto id = xcb_window_t(window->winId());
  const WindowTarget target = targetOf(connection, id);
  if (target.context == XCB_NONE) return false;

  QVarLengthArray<QRgb, 2048> packed;
  for (const FramePiece& piece : pieces) {
    const QImage& frame = *piece.frame;
    const size_t rowBytes = piece.area.width() * sizeof(QRgb);
    const int rowsPerRequest = int((requestBytes - kRequestHeader) / rowBytes);
    // Whole rows lie one after the other in the frame; parts of rows are
    // gathered first.
    const bool wholeRows = piece.area.width() == frame.width() && size_t(frame.bytesPerLine()) == rowBytes;
    for (int y = 0; y < piece.area.height(); y += rowsPerRequest) {
      const int rows = std::min(rowsPerRequest, piece.area.height() - y);
      const uchar* data = frame.constScanLine(piece.area.y() + y);
      if (!wholeRows) {
        packed.resize(qsizetype(rows) * piece.area.width());
        for (int row = 0; row < rows; ++row)
          std::memcpy(packed.data() + qsizetype(row) * piece.area.width(),
                      reinterpret_cast<const QRgb*>(frame.constScanLine(piece.area.y() + y + row)) + piece.area.x(),
                      rowBytes);
        data = reinterpret_cast<const uchar*>(packed.constData());
      }
      xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, id, target.context, uint16_t(piece.area.width()),
                    uint16_t(rows), int16_t(piece.at.x()), int16_t(piece.at.y() + y), 0, target.depth,
                    uint32_t(rowBytes * rows), data);
    }
  }
  xcb_flush(connection);
  return true;
}

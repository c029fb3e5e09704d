#include "OcclusionWatch.h"

#include <QGuiApplication>
#include <QWidget>
#include <cstdlib>
#include <xcb/xcb.h>

OcclusionWatch::OcclusionWatch(QWidget* window) : QObject(window), window_(window) {
  QCoreApplication::instance()->installNativeEventFilter(this);
}

OcclusionWatch::~OcclusionWatch() { QCoreApplication::instance()->removeNativeEventFilter(this); }

void OcclusionWatch::watch() {
  // A window shown again counts as seen until the server says otherwise.
  occluded_ = false;
  // Qt answers for X11 even on its other platforms, without a connection.
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection) return;
  const auto window = xcb_window_t(window_->winId());
  // Added to the events Qt selected for the window, which it needs.
  xcb_get_window_attributes_reply_t* attributes =
      xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
  if (!attributes) return;
  const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_VISIBILITY_CHANGE;
  std::free(attributes);
  xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(connection);
}

bool OcclusionWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  if ((event->response_type & 0x7f) != XCB_VISIBILITY_NOTIFY) return false;
  const auto* visibility = static_cast<const xcb_visibility_notify_event_t*>(message);
  if (visibility->window != xcb_window_t(window_->internalWinId())) return false;
  const bool occluded = visibility->state == XCB_VISIBILITY_FULLY_OBSCURED;
  if (occluded != occluded_) {
    occluded_ = occluded;
    emit occludedChanged(occluded);
  }
  return false;
}

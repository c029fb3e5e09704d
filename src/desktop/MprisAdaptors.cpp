/*
 * Connects the two bus interfaces to MediaControls. Each adaptor is a child of the controls
 * object, and every method only forwards to it: it reads its state or calls its request methods
 * and signals, which decide what happens.
 */
#include "MprisAdaptors.h"

#include "MediaControls.h"

QString PlaybackStatusName(PlaybackStatus status) {
  switch (status) {
    case PlaybackStatus::Playing: return QStringLiteral("Playing");
    case PlaybackStatus::Paused: return QStringLiteral("Paused");
    // Stopped, and any value outside the three, falls through to "Stopped".
    case PlaybackStatus::Stopped: break;
  }
  return QStringLiteral("Stopped");
}

// NOLINTBEGIN(readability-identifier-naming)
MprisRootAdaptor::MprisRootAdaptor(MediaControls* controls) : QDBusAbstractAdaptor(controls), controls_(controls) {}

// Raise and Quit only emit signals; whoever is connected to them does the work.
void MprisRootAdaptor::Raise() { emit controls_->raiseRequested(); }
void MprisRootAdaptor::Quit() { emit controls_->quitRequested(); }

MprisPlayerAdaptor::MprisPlayerAdaptor(MediaControls* controls) : QDBusAbstractAdaptor(controls), controls_(controls) {}

QString MprisPlayerAdaptor::PlaybackStatus() const { return PlaybackStatusName(controls_->status()); }
QVariantMap MprisPlayerAdaptor::Metadata() const { return controls_->metadata(); }
double MprisPlayerAdaptor::Volume() const { return controls_->volume(); }
void MprisPlayerAdaptor::SetVolume(double volume) { controls_->requestVolume(volume); }

void MprisPlayerAdaptor::Play() { controls_->requestPlay(); }
void MprisPlayerAdaptor::Pause() { controls_->requestPause(); }
void MprisPlayerAdaptor::PlayPause() { controls_->requestPlayPause(); }
void MprisPlayerAdaptor::Stop() { controls_->requestStop(); }
// NOLINTEND(readability-identifier-naming)

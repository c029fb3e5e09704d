// What the desktop is told about the player: its state and what it plays.
#pragma once

#include <QByteArray>

enum class PlaybackStatus { Stopped, Playing, Paused };

struct NowPlaying {
  PlaybackStatus status = PlaybackStatus::Stopped;
  QByteArray title;    // StreamTitle, as the stream sent it
  QByteArray station;  // the station's name, as the stream sent it
};

// Opening a stream address the way the player plays it: a playlist
// address (by its name or by the type the server gives it) is read and its
// entries are tried in order until one plays.
#pragma once

#include "AudioApi.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>

struct OpenedStream {
  AudioHandle handle = 0;  // 0: nothing plays
  int error = AUDIO_OK;    // the audio library's code of the last failure
  QString detail;          // what was wrong with a playlist, for the user; often empty
};

// How long one open may take in all, however many playlist entries it
// tries, and how many entries of one playlist it tries at most: a list of
// hundreds of dead servers must not hold the player for hours.
inline constexpr std::chrono::seconds kOpenDeadline{45};
inline constexpr int kMaxPlaylistEntriesTried = 8;

// Blocks until a stream plays or every way has failed, at most until
// deadline (the player gives kOpenDeadline), or until soon after cancelled
// turns true (then it fails and keeps nothing open). Any thread may call
// it; the caller owns the handle.
OpenedStream openStream(const QByteArray& url, const std::atomic<bool>& cancelled,
                        std::chrono::steady_clock::time_point deadline);

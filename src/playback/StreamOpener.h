// Opening a stream address the way the player plays it: a playlist
// address (by its name or by the type the server gives it) is read and its
// entries are tried in order until one plays.
#pragma once

#include "audio.h"

#include <QByteArray>
#include <QString>

struct OpenedStream {
  AudioHandle handle = 0;  // 0: nothing plays
  int error = AUDIO_OK;    // the audio library's code of the last failure
  QString detail;          // what was wrong with a playlist, for the user; often empty
};

// Blocks until a stream plays or every way has failed: as long as the
// audio library's connect timeout for each address tried. Any thread may
// call it; the caller owns the handle.
OpenedStream OpenStream(const QByteArray& url);

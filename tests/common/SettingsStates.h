// Two complete sets of settings, each written as the options dialog's OK
// writes them (one replacement of each file); the fault tests write them in
// turn and check that the files on disk always hold one set or the other.
#pragma once

#include "Config.h"

#include <QString>

// Writes set `which` (0 or 1) into kvconfig.ini and kvurls.ini of folder;
// false with the reason in *error when a write failed.
inline bool writeSettingsState(const QString& folder, int which, QString* error) {
  ProgramSettings config(folder);
  StationUrls urls(folder);
  OptionsSettings options;
  options.showAtStart = which == 0;
  options.volumeByMouse = which == 1;
  options.streamAutoPlay = which;
  options.skin = which == 0 ? "standard" : "blau";
  options.playChoice = which;
  options.socksServer = which == 0 ? "proxy.example.org" : "";
  options.socksPort = which == 0 ? "1080" : "";
  options.socksPassword = which == 0 ? "geheim" : "ein viel l\xc3\xa4ngeres Passwort";
  const QByteArray stream = which == 0 ? "http://dsl.example.org:8008/" : "http://127.0.0.1:8000/stream.mp3";
  const bool written = config.setOptions(options) && urls.setStreams(stream, stream + "?modem");
  if (!written && error) *error = config.errorString().isEmpty() ? urls.errorString() : config.errorString();
  return written;
}

// A real icecast2 server on a free loopback port, fed by an ffmpeg source
// that loops an MP3 file on /stream.
#pragma once

#include <QProcess>
#include <QTemporaryDir>
#include <cstdint>
#include <string>

class IcecastPeer {
 public:
  ~IcecastPeer();
  // Starts both and waits until the mount is served; false with the
  // reason in error() when that fails.
  bool start(const std::string& mp3File, const std::string& name, const std::string& genre);
  std::string url() const;
  // Sets the stream title through the admin interface.
  bool setTitle(const std::string& title);
  void stop();
  const std::string& error() const { return error_; }

 private:
  // Starts icecast2 on a free port and waits until it answers.
  bool startServer();

  QTemporaryDir folder_;
  QProcess server_;
  QProcess source_;
  uint16_t port_ = 0;
  std::string error_;
};

// The player window on a private session bus, playing a local station whose
// title changes, and a desktop tool to talk to it.
#pragma once

#include "PlayerFixture.h"

#include <QStringList>

class DesktopTest : public PlayerTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The station "Rock & Pop": titles `titles[n]` for about 3 seconds each,
  // the last one for good.
  void serveStation(const QStringList& titles);
  // Makes the windows with the station's stream behind Play.
  PlayerWindow& createPlayer(const QByteArray& programSettings = {});

  // Runs a program to its end while the event loop runs (the player in this
  // process answers the bus meanwhile); its output without the final line
  // break. A failed run fails the test.
  static QString run(const QString& program, const QStringList& arguments);
  static QString playerctl(const QStringList& arguments);
  int requestsForStream() const;

  IcyServer server_;
};

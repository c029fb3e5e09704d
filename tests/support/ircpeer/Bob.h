// Another user on an IRC server of the tests: a bare engine (nick "bob"
// unless changed before it connects) that keeps what it saw, one text per
// event: "registered", "joined <channel>", "join <nick>", "msg <nick>
// <text>", "private <nick> <text>", "action <nick> <target> <text>",
// "part <nick> <channel> <reason>", "nick <old> <new>", "quit <nick>
// <reason>".
#pragma once

#include <QByteArray>
#include <QStringList>
#include <gtest/gtest.h>

#include "IrcClient.h"

namespace ircpeer {

struct Bob {
  IrcClient engine;
  QStringList seen;

  explicit Bob(const QByteArray& port);
  // Waits until it saw event; a failure names what it saw.
  testing::AssertionResult saw(const QString& event);
  // Connects, waits for the welcome and joins channel: in it once this
  // succeeded.
  testing::AssertionResult enter(const QByteArray& channel);
};

}  // namespace ircpeer

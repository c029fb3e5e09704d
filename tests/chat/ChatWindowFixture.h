// A chat window made on a kvconfig.ini the test writes, and its view read
// back as the user sees it.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QStringList>
#include <memory>
#include <optional>

#include "ChatWindow.h"
#include "IrcClient.h"

// Replaces kvconfig.ini in the program folder.
void writeConfig(const QByteArray& contents);
// A key of kvconfig.ini as it is on disk now.
std::optional<QByteArray> configValue(const QByteArray& section, const QByteArray& key);
// The view's lines without their time prefix.
QStringList viewLines(const ChatWindow& chat);
// The user list as shown.
QStringList shownUsers(const ChatWindow& chat);
// The visible focusable controls of window that have no accessible name.
QStringList unnamedControls(const QWidget& window);
// Waits until the view holds line (without prefix).
[[nodiscard]] bool waitForLine(const ChatWindow& chat, const QString& line);

// Another client on the server, a bare engine (nick "bob" unless changed
// before Connect): what it saw, one text per event.
struct Bob {
  IrcClient engine;
  QStringList seen;

  explicit Bob(const QByteArray& port);
  // Waits until it saw event.
  [[nodiscard]] bool saw(const QString& event);
};

// Shows and connects chat (nick alice, channel #chat, on ngircd) and
// brings bob into the channel: both are there once it succeeded.
testing::AssertionResult meetInTheChannel(ChatWindow& chat, Bob& bob);

// A chat window made on a kvconfig.ini the test writes, and its view read
// back as the user sees it.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QStringList>
#include <memory>
#include <optional>

#include "Bob.h"
#include "ChatWindow.h"
#include "NgircdServer.h"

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

using ircpeer::Bob;

// alice's settings in kvconfig.ini for #chat on the server at port.
QByteArray aliceSettings(const QByteArray& port);

// alice's chat window and bob in #chat on a fresh ngircd, for what passes
// between them.
struct ChannelMeeting {
  ircpeer::NgircdServer server;
  std::unique_ptr<ChatWindow> chat;
  std::unique_ptr<Bob> bob;

  // Starts the server, writes alice's settings, makes her chat window with
  // player name caption (the window's caption names it), shows and connects it, and brings bob into the channel: both
  // are there once it succeeded.
  testing::AssertionResult meet(const QByteArray& caption = "Radio X");
};

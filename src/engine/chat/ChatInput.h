// What a line typed into the chat's input line does: the engine commands it
// sends and the lines it writes, in order. Pure, so the window only carries
// the steps out.
#pragma once

#include <QByteArray>
#include <QList>
#include <optional>

namespace irc {

// The line starts with the command word (given in lower case), compared
// ignoring case, and a blank or the end of the line follows it.
bool startsWithCommand(const QByteArray& line, const QByteArray& command);
// The text after the first blank; the whole line when it holds none.
QByteArray commandArgument(const QByteArray& line);
// The argument's text before its first blank; empty when it holds none.
QByteArray msgTarget(const QByteArray& line);
// The argument's text after its first blank; the whole argument when it
// holds none.
QByteArray msgText(const QByteArray& line);

// One thing the window does for an input line: write a chat line, or call
// the engine command of the same name with the arguments given.
struct InputStep {
  enum Kind { Write, SendLine, PrivMsg, ChangeNick, Whois, Join, Part };
  Kind kind;
  QByteArray first;
  QByteArray second;
  bool operator==(const InputStep&) const = default;
};

struct InputContext {
  bool connected = false;
  QByteArray chatChannel;
  QByteArray currentNick;
};

struct InputResult {
  QList<InputStep> steps;
  std::optional<QByteArray> chatChannel;  // the channel in use from now on
  bool operator==(const InputResult&) const = default;
};

// Interprets one non-empty input line: /me, /msg, /nick, /whois and /join
// are commands, everything else goes to the channel as it is.
InputResult executeInput(const QByteArray& line, const InputContext& context);

}  // namespace irc

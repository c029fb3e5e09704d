// The chat input line's interpreter: the string operations and what each
// kind of line sends and writes.
#include <gtest/gtest.h>

#include "ChatInput.h"

using namespace irc;

namespace {

// The argument is what follows the first blank, or the whole line if there is none. The target is
// the argument's text before its own first blank, and is empty when the argument has no blank; the
// text is what follows that blank. So "/msg  bob hi" has the argument " bob hi", an empty target
// and the text "bob hi".
TEST(ChatInput, StringOperations) {
  struct Case {
    QByteArray line, argument, target, text;
  };
  const Case cases[] = {
      {"/msg bob hello there", "bob hello there", "bob", "hello there"},
      {"/msg bob", "bob", "", "bob"},
      {"/msg", "/msg", "", "/msg"},
      {"/msg  bob hi", " bob hi", "", "bob hi"},
      {"/join #x", "#x", "", "#x"},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line.toStdString());
    EXPECT_EQ(commandArgument(c.line), c.argument);
    EXPECT_EQ(msgTarget(c.line), c.target);
    EXPECT_EQ(msgText(c.line), c.text);
  }

  struct Word {
    QByteArray line, command;
    bool starts;
  };
  // A command matches only at the very start of the line, in any letter case, and only when a
  // blank or the end of the line follows it.
  const Word words[] = {
      {"/me waves", "/me", true},   {"/ME waves", "/me", true},      {"/Me", "/me", true},
      {"/mean joke", "/me", false}, {"/nickname x", "/nick", false}, {"/m", "/me", false},
      {" /me x", "/me", false},     {"me x", "/me", false},
  };
  for (const Word& w : words) EXPECT_EQ(startsWithCommand(w.line, w.command), w.starts) << w.line.toStdString();
}

TEST(ChatInput, WhatEachLineSendsAndWrites) {
  using S = InputStep;
  // This is an online context with #chat as the chat channel and alice as the user's own nick, as
  // the expected lines show.
  const InputContext online{true, "#chat", "alice"};
  const QByteArray usage = "*** Befehl unvollst\xc3\xa4ndig! Benutzung: ";
  struct Case {
    QByteArray line;
    QList<InputStep> steps;
    std::optional<QByteArray> channel;
  };
  // Steps are compared in order. Literals use octal \002 before letters such as b, since a hex
  // escape would swallow those letters. Only /join sets chatChannel, and it parts the current
  // channel before joining the new one.
  const Case cases[] = {
      {"/me waves", {{S::SendLine, "PRIVMSG #chat :\001ACTION waves\x01", {}}, {S::Write, "** alice waves", {}}}, {}},
      {"/ME waves", {{S::SendLine, "PRIVMSG #chat :\001ACTION waves\x01", {}}, {S::Write, "** alice waves", {}}}, {}},
      {"/msg bob hello there",
       {{S::Write, "\x02Query an \002bob > hello there", {}}, {S::PrivMsg, "bob", "hello there"}},
       {}},
      {"/nick neu", {{S::ChangeNick, "neu", {}}}, {}},
      {"/NICK neu", {{S::ChangeNick, "neu", {}}}, {}},
      {"/whois bob", {{S::Whois, "bob", {}}}, {}},
      {"/join #other",
       {{S::Part, "#chat", {}}, {S::Write, "*** Joine Channel...", {}}, {S::Join, "#other", {}}},
       "#other"},
      // Command words count only when a blank or the line's end follows.
      {"/mean joke", {{S::PrivMsg, "#chat", "/mean joke"}, {S::Write, "\002alice\x02 > /mean joke", {}}}, {}},
      {"/nickname x", {{S::PrivMsg, "#chat", "/nickname x"}, {S::Write, "\002alice\x02 > /nickname x", {}}}, {}},
      // Other slash words are channel text; control characters pass as typed.
      {"/quit now", {{S::PrivMsg, "#chat", "/quit now"}, {S::Write, "\002alice\x02 > /quit now", {}}}, {}},
      {"hi \0034red \xc3\xa4",
       {{S::PrivMsg, "#chat", "hi \0034red \xc3\xa4"}, {S::Write, "\002alice\x02 > hi \0034red \xc3\xa4", {}}},
       {}},
      // A command without its argument sends nothing and says how it is used.
      {"/join", {{S::Write, usage + "/join #Channel", {}}}, {}},
      {"/join   ", {{S::Write, usage + "/join #Channel", {}}}, {}},
      {"/nick", {{S::Write, usage + "/nick NeuerNick", {}}}, {}},
      {"/whois", {{S::Write, usage + "/whois Nick", {}}}, {}},
      {"/msg bob", {{S::Write, usage + "/msg Nick Text", {}}}, {}},
      {"/msg bob ", {{S::Write, usage + "/msg Nick Text", {}}}, {}},
      {"/msg", {{S::Write, usage + "/msg Nick Text", {}}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line.toStdString());
    const InputResult result = executeInput(c.line, online);
    EXPECT_EQ(result.steps, c.steps);
    EXPECT_EQ(result.chatChannel, c.channel);
  }

  // Offline every line is refused, commands included.
  const InputResult refused{{{S::Write, "***OFFLINE! Befehl kann nicht ausgef\xc3\xbchrt werden!", {}}}, {}};
  for (const QByteArray line : {"hallo", "/join #x", "/me x", "/join"})
    EXPECT_EQ(executeInput(line, {false, "#chat", "alice"}), refused) << line.toStdString();
}

}  // namespace

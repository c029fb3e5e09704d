/*
 * Turns one typed chat line into an ordered list of steps for the window to carry out, plus, for
 * /join, the channel to use from then on. executeInput first checks the connection, then tries the
 * command words in a fixed order. Each command splits the line at blanks with commandArgument,
 * msgTarget and msgText. A line that matches no command goes to the chat channel as typed and is
 * echoed. Nothing is sent here; the caller performs the steps in list order.
 */
#include "ChatInput.h"

#include "IrcFormatting.h"

namespace irc {

namespace {

constexpr char kCtcpDelimiter = '\x01';

// A Write step carries the chat line in first and leaves second empty.
InputStep write(const QByteArray& line) { return {InputStep::Write, line, {}}; }

// What the user is told when a command lacks its argument.
InputResult usage(const QByteArray& example) {
  return {{write("*** Befehl unvollst\xc3\xa4ndig! Benutzung: " + example)}, std::nullopt};
}

bool isBlank(const QByteArray& text) { return text.trimmed().isEmpty(); }

}  // namespace

bool startsWithCommand(const QByteArray& line, const QByteArray& command) {
  // Only the line's first command.size() bytes are lowered and compared, so command must be lower
  // case: "/ME hi" matches "/me", while "/message" fails because 's' follows.
  if (!line.first(qMin(line.size(), command.size())).toLower().startsWith(command)) return false;
  return line.size() == command.size() || line.at(command.size()) == ' ';
}

QByteArray commandArgument(const QByteArray& line) {
  const qsizetype blank = line.indexOf(' ');
  // Everything after the first blank is kept, extra blanks included: "/nick  Bob" gives " Bob".
  return blank < 0 ? line : line.mid(blank + 1);
}

QByteArray msgTarget(const QByteArray& line) {
  const QByteArray argument = commandArgument(line);
  const qsizetype blank = argument.indexOf(' ');
  // "/msg Bob hi there" gives "Bob"; "/msg Bob" gives an empty target because its argument "Bob"
  // has no blank.
  return blank < 0 ? QByteArray() : argument.first(blank);
}

QByteArray msgText(const QByteArray& line) {
  const QByteArray argument = commandArgument(line);
  const qsizetype blank = argument.indexOf(' ');
  // "/msg Bob hi there" gives "hi there"; "/msg Bob" gives "Bob", which the empty target then
  // rejects.
  return blank < 0 ? argument : argument.mid(blank + 1);
}

InputResult executeInput(const QByteArray& line, const InputContext& context) {
  // Checked before any parsing, so plain text also yields only the offline line.
  if (!context.connected) return {{write("***OFFLINE! Befehl kann nicht ausgef\xc3\xbchrt werden!")}, std::nullopt};

  // A command word alone takes the whole line as its argument.
  const QByteArray argument = commandArgument(line);
  // Without the blank check, a bare "/nick" would count as having an argument, because
  // commandArgument returns the whole line when it has no blank.
  const bool hasArgument = line.contains(' ') && !isBlank(argument);
  if (startsWithCommand(line, "/me")) {
    return {{{InputStep::SendLine,
              "PRIVMSG " + context.chatChannel + " :" + kCtcpDelimiter + "ACTION " + argument + kCtcpDelimiter,
              {}},
             write("** " + context.currentNick + " " + argument)},
            std::nullopt};
  }
  if (startsWithCommand(line, "/msg")) {
    const QByteArray target = msgTarget(line);
    const QByteArray text = msgText(line);
    // Either half missing leads to the usage line, and nothing is sent.
    if (isBlank(target) || text.isEmpty()) return usage("/msg Nick Text");
    return {
        {write(kBold + QByteArray("Query an ") + kBold + target + " > " + text), {InputStep::PrivMsg, target, text}},
        std::nullopt};
  }
  if (startsWithCommand(line, "/nick")) {
    if (!hasArgument) return usage("/nick NeuerNick");
    return {{{InputStep::ChangeNick, argument, {}}}, std::nullopt};
  }
  if (startsWithCommand(line, "/whois")) {
    if (!hasArgument) return usage("/whois Nick");
    return {{{InputStep::Whois, argument, {}}}, std::nullopt};
  }
  if (startsWithCommand(line, "/join")) {
    if (!hasArgument) return usage("/join #Channel");
    // The old channel is parted before the new one is joined, and the returned argument becomes
    // the chat channel.
    return {
        {{InputStep::Part, context.chatChannel, {}}, write("*** Joine Channel..."), {InputStep::Join, argument, {}}},
        argument};
  }
  // Unrecognised slash words such as "/foo x" land here and are sent as ordinary text.
  return {{{InputStep::PrivMsg, context.chatChannel, line}, write(kBold + context.currentNick + kBold + " > " + line)},
          std::nullopt};
}

}  // namespace irc

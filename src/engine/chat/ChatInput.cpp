#include "ChatInput.h"

#include "IrcFormatting.h"

namespace irc {

namespace {

constexpr char kCtcpDelimiter = '\x01';

InputStep Write(const QByteArray& line) { return {InputStep::Write, line, {}}; }

// What the user is told when a command lacks its argument.
InputResult Usage(const QByteArray& example) {
  return {{Write("*** Befehl unvollst\xc3\xa4ndig! Benutzung: " + example)}, std::nullopt};
}

bool IsBlank(const QByteArray& text) { return text.trimmed().isEmpty(); }

}  // namespace

bool StartsWithCommand(const QByteArray& line, const QByteArray& command) {
  if (!line.first(qMin(line.size(), command.size())).toLower().startsWith(command)) return false;
  return line.size() == command.size() || line.at(command.size()) == ' ';
}

QByteArray CommandArgument(const QByteArray& line) {
  const qsizetype blank = line.indexOf(' ');
  return blank < 0 ? line : line.mid(blank + 1);
}

QByteArray MsgTarget(const QByteArray& line) {
  const QByteArray argument = CommandArgument(line);
  const qsizetype blank = argument.indexOf(' ');
  return blank < 0 ? QByteArray() : argument.first(blank);
}

QByteArray MsgText(const QByteArray& line) {
  const QByteArray argument = CommandArgument(line);
  const qsizetype blank = argument.indexOf(' ');
  return blank < 0 ? argument : argument.mid(blank + 1);
}

InputResult ExecuteInput(const QByteArray& line, const InputContext& context) {
  if (!context.connected) return {{Write("***OFFLINE! Befehl kann nicht ausgef\xc3\xbchrt werden!")}, std::nullopt};

  // A command word alone takes the whole line as its argument.
  const QByteArray argument = CommandArgument(line);
  const bool hasArgument = line.contains(' ') && !IsBlank(argument);
  if (StartsWithCommand(line, "/me")) {
    return {{{InputStep::SendLine,
              "PRIVMSG " + context.chatChannel + " :" + kCtcpDelimiter + "ACTION " + argument + kCtcpDelimiter, {}},
             Write("** " + context.currentNick + " " + argument)},
            std::nullopt};
  }
  if (StartsWithCommand(line, "/msg")) {
    const QByteArray target = MsgTarget(line);
    const QByteArray text = MsgText(line);
    if (IsBlank(target) || text.isEmpty()) return Usage("/msg Nick Text");
    return {{Write(kBold + QByteArray("Query an ") + kBold + target + " > " + text),
             {InputStep::PrivMsg, target, text}},
            std::nullopt};
  }
  if (StartsWithCommand(line, "/nick")) {
    if (!hasArgument) return Usage("/nick NeuerNick");
    return {{{InputStep::ChangeNick, argument, {}}}, std::nullopt};
  }
  if (StartsWithCommand(line, "/whois")) {
    if (!hasArgument) return Usage("/whois Nick");
    return {{{InputStep::Whois, argument, {}}}, std::nullopt};
  }
  if (StartsWithCommand(line, "/join")) {
    if (!hasArgument) return Usage("/join #Channel");
    return {{{InputStep::Part, context.chatChannel, {}},
             Write("*** Joine Channel..."),
             {InputStep::Join, argument, {}}},
            argument};
  }
  return {{{InputStep::PrivMsg, context.chatChannel, line},
           Write(kBold + context.currentNick + kBold + " > " + line)},
          std::nullopt};
}

}  // namespace irc

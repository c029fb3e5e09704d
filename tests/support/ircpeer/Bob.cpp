/*
 * A test IRC user built on a bare IrcClient: the constructor points the engine at a loopback port
 * and turns each engine callback into one text in seen, saw() polls seen for a given text, and
 * enter() chains connect, registration and join. Tests match these texts exactly, so each lambda's
 * format must stay in step with the list in the header.
 */
#include "Bob.h"

#include "ScriptedPeer.h"

namespace ircpeer {

Bob::Bob(const QByteArray& port) {
  engine.ircServer = "127.0.0.1";
  engine.ircPort = port;
  engine.ircNick = engine.ircUser = "bob";
  engine.ircName = "Bob";
  engine.onMotd = [this](const QByteArray&, bool end) {
    // Only the call that ends the MOTD records, so registration shows as one entry however many
    // MOTD lines arrive.
    if (end) seen << "registered";
  };
  engine.onJoined = [this](const QByteArray& channel) { seen << "joined " + channel; };
  engine.onChannelMsg = [this](const QByteArray&, const QByteArray& text, const QByteArray& nick, const QByteArray&,
                               const QByteArray&) { seen << "msg " + nick + " " + text; };
  engine.onPart = [this](const QByteArray& nick, const QByteArray&, const QByteArray& channel,
                         const QByteArray& reason) { seen << "part " + nick + " " + channel + " " + reason; };
  engine.onJoin = [this](const QByteArray& nick, const QByteArray&, const QByteArray&) { seen << "join " + nick; };
  engine.onAction = [this](const QByteArray& nick, const QByteArray& text, const QByteArray& dest) {
    // Trimmed, so trailing whitespace in the action text does not spoil an exact match in saw().
    seen << "action " + nick + " " + dest + " " + text.trimmed();
  };
  engine.onPrivMsg = [this](const QByteArray& nick, const QByteArray&, const QByteArray&, const QByteArray& text) {
    seen << "private " + nick + " " + text;
  };
  engine.onNickChange = [this](const QByteArray& from, const QByteArray& to) { seen << "nick " + from + " " + to; };
  engine.onQuit = [this](const QByteArray& nick, const QByteArray& reason) { seen << "quit " + nick + " " + reason; };
}

testing::AssertionResult Bob::saw(const QString& event) {
  if (sockpeers::waitFor([&] { return seen.contains(event); })) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "not seen: " << event.toStdString() << "\nseen:\n"
                                     << seen.join('\n').toStdString();
}

testing::AssertionResult Bob::enter(const QByteArray& channel) {
  engine.connectToServer();
  // The join is only sent after registration was seen; a failed wait is returned as it stands,
  // with the texts seen so far.
  if (auto registered = saw("registered"); !registered) return registered;
  engine.join(channel, "");
  return saw("joined " + channel);
}

}  // namespace ircpeer

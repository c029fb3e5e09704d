/*
 * Reads and writes the player's settings: KvConfig covers kvconfig.ini in the given folder
 * (sections Programm, Fenster, Radio, Chat), KvUrls covers the stream addresses and station links
 * of kvurls.ini. Each getter reads one key and falls back to a default when it is absent, and each
 * setter returns whether the write succeeded. Values that may come from the network are stripped
 * of control characters by settingValue before they are written. KvUrls can also judge whether
 * downloaded bytes look like such a link file before they are used.
 */
#include "Config.h"

namespace {
// Section names shared by both classes; kStream belongs to kvurls.ini, the others to kvconfig.ini.
const QByteArray kProgramm = "Programm";
const QByteArray kFenster = "Fenster";
const QByteArray kRadio = "Radio";
const QByteArray kChat = "Chat";
const QByteArray kStream = "Stream";

// Values that may come from the network (the nick the server gave us, the
// update server's answer) lose their control characters before they become
// settings: a line feed would otherwise make the file refuse the value.
QByteArray settingValue(QByteArray value) {
  // Drops every byte below 0x20 and DEL, tabs included: "nick\r\n" is stored as "nick".
  value.removeIf([](char c) { return uchar(c) < 0x20 || c == 0x7F; });
  return value;
}
}  // namespace

KvConfig::KvConfig(const QString& folder)
    : ini_(folder + QStringLiteral("/kvconfig.ini"), IniFile::Access::Private) {}

int KvConfig::volume() const { return ini_.readInteger(kProgramm, "Volume", defaults::kVolume); }
bool KvConfig::setVolume(int value) { return ini_.writeInteger(kProgramm, "Volume", value); }
int KvConfig::visu() const { return ini_.readInteger(kProgramm, "Visu", defaults::kVisu); }
bool KvConfig::setVisu(int value) { return ini_.writeInteger(kProgramm, "Visu", value); }
int KvConfig::streamAutoPlay() const {
  return ini_.readInteger(kProgramm, "Stream_Auto_Play", defaults::kStreamAutoPlay);
}
bool KvConfig::zeigeStart() const { return ini_.readBool(kProgramm, "Zeige_Start", true); }
bool KvConfig::volumeMaus() const { return ini_.readBool(kProgramm, "Volume_Maus", false); }
bool KvConfig::reconnect() const { return ini_.readBool(kProgramm, "Reconnect", true); }
// Same key as skinForOptions, but absent here reads as empty, while the options dialog sees
// "standard".
QByteArray KvConfig::skin() const { return ini_.readString(kProgramm, "Skin", QByteArray()); }
QByteArray KvConfig::skinForOptions() const { return ini_.readString(kProgramm, "Skin", "standard"); }
// Absent, the player uses defaults::kPlayKlick, while the options dialog below shows 0.
int KvConfig::playKlick() const { return ini_.readInteger(kProgramm, "PlayKlick", defaults::kPlayKlick); }
int KvConfig::playKlickForOptions() const { return ini_.readInteger(kProgramm, "PlayKlick", 0); }
bool KvConfig::setPlayKlick(int value) { return ini_.writeInteger(kProgramm, "PlayKlick", value); }
bool KvConfig::titelMeldung() const { return ini_.readBool(kProgramm, "TitelMeldung", false); }
QByteArray KvConfig::updateId() const {
  // Cut to kUpdateIdLength when read as well as when written, so a longer value edited into the
  // file never leaves this class.
  return ini_.readString(kProgramm, "UpdateID", QByteArray()).left(defaults::kUpdateIdLength);
}
bool KvConfig::setUpdateId(const QByteArray& value) {
  return ini_.writeString(kProgramm, "UpdateID", value.left(defaults::kUpdateIdLength));
}
// "?" stands for a key that was never written.
QByteArray KvConfig::updateLastVGot() const { return ini_.readString(kProgramm, "UpdateLastVGot", "?"); }
bool KvConfig::setUpdateLastVGot(const QByteArray& value) {
  return ini_.writeString(kProgramm, "UpdateLastVGot", settingValue(value));
}

// The caller's current coordinate is the default, so without a stored place the window stays where
// it is.
int KvConfig::plX(int current) const { return ini_.readInteger(kFenster, "Pl_x", current); }
int KvConfig::plY(int current) const { return ini_.readInteger(kFenster, "Pl_y", current); }
bool KvConfig::setPlayerPosition(int x, int y) {
  // The && stops at the first failed write: if Pl_x fails, Pl_y is not attempted and false is
  // returned.
  return ini_.writeInteger(kFenster, "Pl_x", x) && ini_.writeInteger(kFenster, "Pl_y", y);
}
// True only when both keys exist; chX and chY otherwise hand back the design value they are given.
bool KvConfig::hasChatPlace() const { return ini_.hasKey(kFenster, "Ch_x") && ini_.hasKey(kFenster, "Ch_y"); }
int KvConfig::chX(int design) const { return ini_.readInteger(kFenster, "Ch_x", design); }
int KvConfig::chY(int design) const { return ini_.readInteger(kFenster, "Ch_y", design); }
int KvConfig::chHoch(int design) const { return ini_.readInteger(kFenster, "Ch_hoch", design); }
int KvConfig::chBreit(int design) const { return ini_.readInteger(kFenster, "Ch_breit", design); }
bool KvConfig::setChatGeometry(int x, int y, int hoch, int breit) {
  return ini_.writeInteger(kFenster, "Ch_x", x) && ini_.writeInteger(kFenster, "Ch_y", y) &&
         ini_.writeInteger(kFenster, "Ch_hoch", hoch) && ini_.writeInteger(kFenster, "Ch_breit", breit);
}

QByteArray KvConfig::radioName() const { return ini_.readString(kRadio, "name", defaults::kRadioName); }
QByteArray KvConfig::radioUrl() const { return ini_.readString(kRadio, "url", defaults::kHomepage); }
QByteArray KvConfig::playerName() const { return ini_.readString(kRadio, "player-name", defaults::kPlayerName); }
QByteArray KvConfig::updateUrl() const { return ini_.readString(kRadio, "update-url", QByteArray()); }
QByteArray KvConfig::chatUrl() const { return ini_.readString(kRadio, "ChatURL", QByteArray()); }
bool KvConfig::updateAtStartup() const { return ini_.readBool(kRadio, "update-at-startup", false); }

QByteArray KvConfig::chatChannel() const { return ini_.readString(kChat, "Channel", defaults::kChatChannel); }
bool KvConfig::setChatChannel(const QByteArray& value) {
  return ini_.writeString(kChat, "Channel", settingValue(value));
}
QByteArray KvConfig::chatServer() const { return ini_.readString(kChat, "Server", QByteArray()); }
bool KvConfig::setChatServer(const QByteArray& value) { return ini_.writeString(kChat, "Server", settingValue(value)); }
QByteArray KvConfig::chatPort() const { return ini_.readString(kChat, "Port", defaults::kChatPort); }
bool KvConfig::setChatPort(const QByteArray& value) { return ini_.writeString(kChat, "Port", settingValue(value)); }
QByteArray KvConfig::socksServer() const { return ini_.readString(kChat, "SOCKS-Server", QByteArray()); }
QByteArray KvConfig::socksPort() const { return ini_.readString(kChat, "SOCKS-Port", QByteArray()); }
QByteArray KvConfig::socksPassword() const { return ini_.readString(kChat, "SOCKS-PW", QByteArray()); }
bool KvConfig::chatTls() const { return ini_.readBool(kChat, "TLS", false); }
QByteArray KvConfig::saslAccount() const { return ini_.readString(kChat, "SASL-Account", QByteArray()); }
QByteArray KvConfig::saslPassword() const { return ini_.readString(kChat, "SASL-Passwort", QByteArray()); }
bool KvConfig::chatHighlight() const { return ini_.readBool(kChat, "Hervorheben", true); }

// All options go to the file in one writeStrings call; flags are stored as "1" or "0". Unlike the
// chat setters, these strings are written without settingValue.
bool KvConfig::setOptions(const OptionsSettings& s) {
  const auto number = [](int value) { return QByteArray::number(value); };
  return ini_.writeStrings({{kProgramm, "Zeige_Start", s.zeigeStart ? "1" : "0"},
                            {kProgramm, "Volume_Maus", s.volumeMaus ? "1" : "0"},
                            {kProgramm, "Stream_Auto_Play", number(s.streamAutoPlay)},
                            {kProgramm, "Skin", s.skin},
                            {kProgramm, "PlayKlick", number(s.playKlick)},
                            {kProgramm, "Reconnect", s.reconnect ? "1" : "0"},
                            {kProgramm, "TitelMeldung", s.titelMeldung ? "1" : "0"},
                            {kChat, "SOCKS-Server", s.socksServer},
                            {kChat, "SOCKS-Port", s.socksPort},
                            {kChat, "SOCKS-PW", s.socksPassword},
                            {kChat, "TLS", s.chatTls ? "1" : "0"},
                            {kChat, "SASL-Account", s.saslAccount},
                            {kChat, "SASL-Passwort", s.saslPassword},
                            {kChat, "Hervorheben", s.chatHighlight ? "1" : "0"}});
}
// Returns nullopt for an absent key, which an empty stored nick does not give.
std::optional<QByteArray> KvConfig::chatNick() const { return ini_.value(kChat, "Nick"); }
bool KvConfig::setChatNick(const QByteArray& value) { return ini_.writeString(kChat, "Nick", settingValue(value)); }

// Opened without the Access argument kvconfig.ini is given.
KvUrls::KvUrls(const QString& folder) : ini_(folder + QStringLiteral("/kvurls.ini")) {}

QByteArray KvUrls::dsl() const { return ini_.readString(kStream, "DSL", defaults::kStreamUrl); }
QByteArray KvUrls::modem() const { return ini_.readString(kStream, "Modem", defaults::kStreamUrl); }
// Unlike dsl() and modem(), an absent key gives nullopt instead of defaults::kStreamUrl, so the
// dialog can tell "not set" from the default.
std::optional<QByteArray> KvUrls::dslForOptions() const { return ini_.value(kStream, "DSL"); }
std::optional<QByteArray> KvUrls::modemForOptions() const { return ini_.value(kStream, "Modem"); }
bool KvUrls::setStreams(const QByteArray& dsl, const QByteArray& modem) {
  return ini_.writeStrings({{kStream, "DSL", dsl}, {kStream, "Modem", modem}});
}

QList<QByteArray> KvUrls::sectionNames() const { return ini_.sectionNames(); }

bool KvUrls::IsLinkFile(const QByteArray& bytes) {
  // Refused before parsing: more than kMaxFileBytes, any NUL byte, or text starting with '<' after
  // trimming, such as an HTML page.
  if (bytes.size() > kMaxFileBytes || bytes.contains('\0') || bytes.trimmed().startsWith('<')) return false;
  const IniFile ini = IniFile::fromBytes(bytes);
  // Enough is a nonempty DSL or Modem in the Stream section, or a nonempty url key in any section.
  if (!ini.readString(kStream, "DSL", {}).isEmpty() || !ini.readString(kStream, "Modem", {}).isEmpty()) return true;
  for (const auto& [section, url] : ini.sectionValues("url"))
    if (url && !url->isEmpty()) return true;
  return false;
}

QList<LinkSection> KvUrls::links() const {
  QList<LinkSection> links;
  // Keeps each section with a url key, even an empty one, whereas IsLinkFile only counts nonempty
  // urls; the order is that of sectionValues.
  for (const auto& [section, url] : ini_.sectionValues("url"))
    if (url) links.append({section, *url});
  return links;
}

/*
 * Maps each setting of kvconfig.ini and kvurls.ini to its section, key and default, and passes
 * reads and writes on to IniFile. Reads use the parsed contents an object holds, loaded at its
 * first read. Each setter goes through writeStrings, which loads the file afresh, applies the
 * change and replaces the file. Setters that write several keys through separate calls can
 * therefore leave earlier keys written when a later call fails. StationUrls also judges downloaded
 * bytes as a link file before they are allowed to replace kvurls.ini.
 */
#include "Config.h"

namespace {
// Section names; IniFile compares names without regard to ASCII case.
const QByteArray kProgramm = "Programm";
const QByteArray kFenster = "Fenster";
const QByteArray kRadio = "Radio";
const QByteArray kChat = "Chat";
const QByteArray kStream = "Stream";

// Values that may come from the network (the nick the server gave us, the
// update server's answer) lose their control characters before they become
// settings: a line feed would otherwise make the file refuse the value.
QByteArray settingValue(QByteArray value) {
  // Tabs go too, being below 0x20. For example, a nick "a\nb" is stored as "ab".
  value.removeIf([](char c) { return uchar(c) < 0x20 || c == 0x7F; });
  return value;
}
}  // namespace

// Private access makes a replaced file readable and writable by its owner only.
ProgramSettings::ProgramSettings(const QString& folder)
    : ini_(folder + QStringLiteral("/kvconfig.ini"), IniFile::Access::Private) {}

// A missing key or one whose value is not a base-10 integer gives the default.
int ProgramSettings::volume() const { return ini_.readInteger(kProgramm, "Volume", defaults::kVolume); }
bool ProgramSettings::setVolume(int value) { return ini_.writeInteger(kProgramm, "Volume", value); }
int ProgramSettings::visu() const { return ini_.readInteger(kProgramm, "Visu", defaults::kVisu); }
bool ProgramSettings::setVisu(int value) { return ini_.writeInteger(kProgramm, "Visu", value); }
int ProgramSettings::streamAutoPlay() const {
  return ini_.readInteger(kProgramm, "Stream_Auto_Play", defaults::kStreamAutoPlay);
}
// Booleans are read as integers: any nonzero number is true, and text that is not a number gives
// the default.
bool ProgramSettings::showAtStart() const { return ini_.readBool(kProgramm, "Zeige_Start", true); }
bool ProgramSettings::volumeByMouse() const { return ini_.readBool(kProgramm, "Volume_Maus", false); }
bool ProgramSettings::reconnect() const { return ini_.readBool(kProgramm, "Reconnect", true); }
QByteArray ProgramSettings::skin() const { return ini_.readString(kProgramm, "Skin", QByteArray()); }
// The same key as skin() with a different default: the player sees empty when the key is missing,
// the options dialog "standard".
QByteArray ProgramSettings::skinForOptions() const { return ini_.readString(kProgramm, "Skin", "standard"); }
int ProgramSettings::playChoice() const { return ini_.readInteger(kProgramm, "PlayKlick", defaults::kPlayChoice); }
// Same key as playChoice(); a missing key means -1 for the player but 0 in the dialog.
int ProgramSettings::playChoiceForOptions() const { return ini_.readInteger(kProgramm, "PlayKlick", 0); }
bool ProgramSettings::setPlayChoice(int value) { return ini_.writeInteger(kProgramm, "PlayKlick", value); }
bool ProgramSettings::titleNotification() const { return ini_.readBool(kProgramm, "TitelMeldung", false); }
QByteArray ProgramSettings::updateId() const {
  // The cut is applied on read as well as on write, so a longer value put in by hand still yields
  // at most 16 bytes.
  return ini_.readString(kProgramm, "UpdateID", QByteArray()).left(defaults::kUpdateIdLength);
}
bool ProgramSettings::setUpdateId(const QByteArray& value) {
  return ini_.writeString(kProgramm, "UpdateID", value.left(defaults::kUpdateIdLength));
}
QByteArray ProgramSettings::updateLastVGot() const { return ini_.readString(kProgramm, "UpdateLastVGot", "?"); }
bool ProgramSettings::setUpdateLastVGot(const QByteArray& value) {
  return ini_.writeString(kProgramm, "UpdateLastVGot", settingValue(value));
}

// The caller passes the window's current coordinate, which is returned when nothing is stored.
int ProgramSettings::plX(int current) const { return ini_.readInteger(kFenster, "Pl_x", current); }
int ProgramSettings::plY(int current) const { return ini_.readInteger(kFenster, "Pl_y", current); }
bool ProgramSettings::setPlayerPosition(int x, int y) {
  // Two separate file replacements: if x fails, y is not tried; if y fails, the new x stays
  // written.
  return ini_.writeInteger(kFenster, "Pl_x", x) && ini_.writeInteger(kFenster, "Pl_y", y);
}
// Both keys must exist; a key holding a non-number still counts, and chX/chY then fall back to the
// design value.
bool ProgramSettings::hasChatPlace() const { return ini_.hasKey(kFenster, "Ch_x") && ini_.hasKey(kFenster, "Ch_y"); }
int ProgramSettings::chX(int design) const { return ini_.readInteger(kFenster, "Ch_x", design); }
int ProgramSettings::chY(int design) const { return ini_.readInteger(kFenster, "Ch_y", design); }
int ProgramSettings::chHoch(int design) const { return ini_.readInteger(kFenster, "Ch_hoch", design); }
int ProgramSettings::chBreit(int design) const { return ini_.readInteger(kFenster, "Ch_breit", design); }
bool ProgramSettings::setChatGeometry(int x, int y, int hoch, int breit) {
  // Four writes in order, stopping at the first failure; the ones before it remain.
  return ini_.writeInteger(kFenster, "Ch_x", x) && ini_.writeInteger(kFenster, "Ch_y", y) &&
         ini_.writeInteger(kFenster, "Ch_hoch", hoch) && ini_.writeInteger(kFenster, "Ch_breit", breit);
}

// The [Radio] values are only read here; no setter exists for them.
QByteArray ProgramSettings::radioName() const { return ini_.readString(kRadio, "name", defaults::kRadioName); }
QByteArray ProgramSettings::radioUrl() const { return ini_.readString(kRadio, "url", defaults::kHomepage); }
QByteArray ProgramSettings::playerName() const { return ini_.readString(kRadio, "player-name", defaults::kPlayerName); }
QByteArray ProgramSettings::updateUrl() const { return ini_.readString(kRadio, "update-url", QByteArray()); }
QByteArray ProgramSettings::chatUrl() const { return ini_.readString(kRadio, "ChatURL", QByteArray()); }
bool ProgramSettings::updateAtStartup() const { return ini_.readBool(kRadio, "update-at-startup", false); }

QByteArray ProgramSettings::chatChannel() const { return ini_.readString(kChat, "Channel", defaults::kChatChannel); }
bool ProgramSettings::setChatChannel(const QByteArray& value) {
  return ini_.writeString(kChat, "Channel", settingValue(value));
}
QByteArray ProgramSettings::chatServer() const { return ini_.readString(kChat, "Server", QByteArray()); }
bool ProgramSettings::setChatServer(const QByteArray& value) {
  return ini_.writeString(kChat, "Server", settingValue(value));
}
// The port is kept as text and is not checked to be a number.
QByteArray ProgramSettings::chatPort() const { return ini_.readString(kChat, "Port", defaults::kChatPort); }
bool ProgramSettings::setChatPort(const QByteArray& value) {
  return ini_.writeString(kChat, "Port", settingValue(value));
}
QByteArray ProgramSettings::socksServer() const { return ini_.readString(kChat, "SOCKS-Server", QByteArray()); }
QByteArray ProgramSettings::socksPort() const { return ini_.readString(kChat, "SOCKS-Port", QByteArray()); }
QByteArray ProgramSettings::socksPassword() const { return ini_.readString(kChat, "SOCKS-PW", QByteArray()); }
bool ProgramSettings::chatTls() const { return ini_.readBool(kChat, "TLS", false); }
QByteArray ProgramSettings::saslAccount() const { return ini_.readString(kChat, "SASL-Account", QByteArray()); }
QByteArray ProgramSettings::saslPassword() const { return ini_.readString(kChat, "SASL-Passwort", QByteArray()); }
bool ProgramSettings::chatHighlight() const { return ini_.readBool(kChat, "Hervorheben", true); }

// All fourteen keys go through one writeStrings call: the file is replaced once, or not at all.
// These values are not stripped of control characters, so a line break in any of them makes the
// whole call fail before the file is read.
bool ProgramSettings::setOptions(const OptionsSettings& s) {
  // Booleans are written as "1" or "0", which readBool reads back.
  const auto number = [](int value) { return QByteArray::number(value); };
  return ini_.writeStrings({{kProgramm, "Zeige_Start", s.showAtStart ? "1" : "0"},
                            {kProgramm, "Volume_Maus", s.volumeByMouse ? "1" : "0"},
                            {kProgramm, "Stream_Auto_Play", number(s.streamAutoPlay)},
                            {kProgramm, "Skin", s.skin},
                            {kProgramm, "PlayKlick", number(s.playChoice)},
                            {kProgramm, "Reconnect", s.reconnect ? "1" : "0"},
                            {kProgramm, "TitelMeldung", s.titleNotification ? "1" : "0"},
                            {kChat, "SOCKS-Server", s.socksServer},
                            {kChat, "SOCKS-Port", s.socksPort},
                            {kChat, "SOCKS-PW", s.socksPassword},
                            {kChat, "TLS", s.chatTls ? "1" : "0"},
                            {kChat, "SASL-Account", s.saslAccount},
                            {kChat, "SASL-Passwort", s.saslPassword},
                            {kChat, "Hervorheben", s.chatHighlight ? "1" : "0"}});
}
// nullopt only when the key is absent; a present but empty key gives an empty value.
std::optional<QByteArray> ProgramSettings::chatNick() const { return ini_.value(kChat, "Nick"); }
bool ProgramSettings::setChatNick(const QByteArray& value) {
  return ini_.writeString(kChat, "Nick", settingValue(value));
}

StationUrls::StationUrls(const QString& folder) : ini_(folder + QStringLiteral("/kvurls.ini")) {}

// Both streams fall back to the same default address.
QByteArray StationUrls::dsl() const { return ini_.readString(kStream, "DSL", defaults::kStreamUrl); }
QByteArray StationUrls::modem() const { return ini_.readString(kStream, "Modem", defaults::kStreamUrl); }
// Unlike dsl(), these tell a missing key (nullopt) from an empty value.
std::optional<QByteArray> StationUrls::dslForOptions() const { return ini_.value(kStream, "DSL"); }
std::optional<QByteArray> StationUrls::modemForOptions() const { return ini_.value(kStream, "Modem"); }
bool StationUrls::setStreams(const QByteArray& dsl, const QByteArray& modem) {
  // Both keys in one writeStrings call, so they are replaced together or not at all.
  return ini_.writeStrings({{kStream, "DSL", dsl}, {kStream, "Modem", modem}});
}

QList<QByteArray> StationUrls::sectionNames() const { return ini_.sectionNames(); }

bool StationUrls::isLinkFile(const QByteArray& bytes) {
  // Cheap checks come before parsing: bytes over the limit, containing a NUL, or starting with '<'
  // after trimming (as HTML or XML does) are rejected at once.
  if (bytes.size() > kMaxFileBytes || bytes.contains('\0') || bytes.trimmed().startsWith('<')) return false;
  // Parsed in memory only; no file is read or written.
  const IniFile ini = IniFile::fromBytes(bytes);
  // A key that is present but empty does not count.
  if (!ini.readString(kStream, "DSL", {}).isEmpty() || !ini.readString(kStream, "Modem", {}).isEmpty()) return true;
  // Any section counts here, [Stream] included, as long as its url value is not empty.
  for (const auto& [section, url] : ini.sectionValues("url"))
    if (url && !url->isEmpty()) return true;
  return false;
}

QList<LinkSection> StationUrls::links() const {
  QList<LinkSection> links;
  // Unlike isLinkFile, a url key that is present but empty still yields a link.
  for (const auto& [section, url] : ini_.sectionValues("url"))
    if (url) links.append({section, *url});
  return links;
}

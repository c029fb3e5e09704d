// Typed access to kvconfig.ini and kvurls.ini: every key with its type and
// default, spelled in this one place. An object reads its file once, at the
// first read, and each setter writes the file at once (see IniFile); the
// setters return false and leave errorString() when the file cannot be
// written, and the file then stays as it was. The [Chat] values and the
// update answer may come from the network: they are written without their
// control characters.
#pragma once

#include "IniFile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace defaults {
inline const QByteArray kRadioName = "vu Diza Ziziz";
inline const QByteArray kHomepage = "http://www.davozazu.de/";
inline const QByteArray kPlayerName = "daVozazu";
inline const QByteArray kStreamUrl = "http://stream.davozazu.de:8008/";
inline const QByteArray kChatChannel = "#quillradio";
inline const QByteArray kChatPort = "6667";
inline constexpr int kVolume = 95;
inline constexpr int kVisu = 2;
inline constexpr int kStreamAutoPlay = -1;
inline constexpr int kPlayChoice = -1;
inline constexpr int kUpdateIdLength = 16;
}  // namespace defaults

// What the options dialog stores in kvconfig.ini.
struct OptionsSettings {
  bool showAtStart = true;
  bool volumeByMouse = false;
  bool reconnect = true;
  int streamAutoPlay = defaults::kStreamAutoPlay;
  QByteArray skin;
  int playChoice = 0;
  bool titleNotification = false;
  QByteArray socksServer;
  QByteArray socksPort;
  QByteArray socksPassword;
  bool chatTls = false;
  QByteArray saslAccount;
  QByteArray saslPassword;
  bool chatHighlight = true;
};

// kvconfig.ini: [Programm], [Fenster], [Radio] (read only), [Chat].
class ProgramSettings {
 public:
  explicit ProgramSettings(const QString& folder);  // <folder>/kvconfig.ini

  // [Programm]
  int volume() const;
  bool setVolume(int value);
  int visu() const;
  bool setVisu(int value);
  int streamAutoPlay() const;
  bool showAtStart() const;
  bool volumeByMouse() const;
  bool reconnect() const;             // start a dropped stream again; default on
  QByteArray skin() const;            // default empty (the skin loader's "standard")
  QByteArray skinForOptions() const;  // the options dialog's default "standard"
  int playChoice() const;             // default -1: ask on the first Play
  int playChoiceForOptions() const;   // the options dialog's default 0
  bool setPlayChoice(int value);
  bool titleNotification() const;             // a desktop notification per new title; default off
  QByteArray updateId() const;                // cut to 16 characters
  bool setUpdateId(const QByteArray& value);  // written cut to 16 characters
  QByteArray updateLastVGot() const;          // default "?"
  bool setUpdateLastVGot(const QByteArray& value);

  // [Fenster]; the defaults are the window's own geometry.
  int plX(int current) const;
  int plY(int current) const;
  bool setPlayerPosition(int x, int y);
  bool hasChatPlace() const;
  int chX(int design) const;
  int chY(int design) const;
  int chHoch(int design) const;
  int chBreit(int design) const;
  bool setChatGeometry(int x, int y, int hoch, int breit);

  // [Radio]: the station's branding, never written by the program.
  QByteArray radioName() const;
  QByteArray radioUrl() const;
  QByteArray playerName() const;
  QByteArray updateUrl() const;
  QByteArray chatUrl() const;
  bool updateAtStartup() const;

  // [Chat]
  QByteArray chatChannel() const;
  bool setChatChannel(const QByteArray& value);
  QByteArray chatServer() const;  // default empty: no server chosen for the station
  bool setChatServer(const QByteArray& value);
  QByteArray chatPort() const;
  bool setChatPort(const QByteArray& value);
  QByteArray socksServer() const;
  QByteArray socksPort() const;
  QByteArray socksPassword() const;
  bool chatTls() const;  // default off
  // The account the chat logs in with while registering; default empty
  // (no login).
  QByteArray saslAccount() const;
  QByteArray saslPassword() const;
  // Marks channel lines that name the user's nick and tells the user of
  // them while the chat window is in the background; default on.
  bool chatHighlight() const;
  std::optional<QByteArray> chatNick() const;  // only when the key exists
  bool setChatNick(const QByteArray& value);

  // The options dialog's keys in one write, in the order the dialog has
  // always written them: all or none.
  bool setOptions(const OptionsSettings& settings);

  QString errorString() const { return ini_.errorString(); }
  const QString& path() const { return ini_.path(); }
  IniFile& file() { return ini_; }

 private:
  IniFile ini_;
};

// One "Aktuelles" link of kvurls.ini: a section with a key "url".
struct LinkSection {
  QByteArray caption;  // the section name
  QByteArray url;
};

// kvurls.ini: [Stream] and the link sections.
class StationUrls {
 public:
  explicit StationUrls(const QString& folder);  // <folder>/kvurls.ini

  // A new link file is at most this large.
  static constexpr qsizetype kMaxFileBytes = 1024 * 1024;
  // Whether bytes (a download meant to replace the file) read as a link
  // file: text, at most kMaxFileBytes, with a stream address in [Stream]
  // or a link section with a url. A web page is none, whatever it holds.
  static bool isLinkFile(const QByteArray& bytes);

  QByteArray dsl() const;                             // default: the default stream server
  QByteArray modem() const;                           // default: the default stream server
  std::optional<QByteArray> dslForOptions() const;    // no default
  std::optional<QByteArray> modemForOptions() const;  // no default
  // Both stream URLs in one write.
  bool setStreams(const QByteArray& dsl, const QByteArray& modem);

  // Section names in file order (empty when the file is missing or has none).
  QList<QByteArray> sectionNames() const;
  // Every section with a key "url" (present, even if empty), in file order.
  QList<LinkSection> links() const;

  QString errorString() const { return ini_.errorString(); }
  const QString& path() const { return ini_.path(); }
  IniFile& file() { return ini_; }

 private:
  IniFile ini_;
};

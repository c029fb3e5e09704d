// An INI file with the semantics the program has always had: sections and
// keys matched without regard to (ASCII) case, values taken byte for byte
// (only the blanks around key and value are dropped), the first of duplicate
// sections or keys wins.
//
// An object reads and indexes the file once, at its first read, and answers
// every read from that index, so that reading all of a file costs time in
// proportion to its size; use a new object to see what others changed since.
// A write reads the file afresh, changes only its own key (every other line,
// comment and the order stay), and replaces the file at once: a temporary
// file beside it is written, synced and closed, and renamed over the old one
// only when all of that succeeded; the folder is synced after the rename,
// so that also a power cut leaves the old or the new file.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

struct IniContents;

struct IniValue {
  QByteArray section;
  QByteArray key;
  QByteArray value;
};

class IniFile {
 public:
  // Files larger than this are refused: reads give defaults, writes fail.
  static constexpr qint64 kMaxFileSize = 32 * 1024 * 1024;

  enum class Access {
    Shared,   // created readable by everyone; an existing file keeps its permissions
    Private,  // holds a password: readable by its owner only after every write
  };
  explicit IniFile(QString path, Access access = Access::Shared);
  // bytes read as an INI file, to look at them before they go anywhere; it
  // has no path, so writes fail.
  static IniFile fromBytes(const QByteArray& bytes);

  const QString& path() const { return path_; }

  // Section names in file order, each name once (the spelling of its first
  // header).
  QList<QByteArray> sectionNames() const;
  // Every section in file order (as sectionNames()) with the value of `key`
  // in it, nullopt where the section lacks the key.
  QList<std::pair<QByteArray, std::optional<QByteArray>>> sectionValues(const QByteArray& key) const;
  bool hasKey(const QByteArray& section, const QByteArray& key) const;
  // The value when the key is present (possibly empty), else nullopt.
  std::optional<QByteArray> value(const QByteArray& section, const QByteArray& key) const;

  QByteArray readString(const QByteArray& section, const QByteArray& key, const QByteArray& defaultValue) const;
  // Decimal integer; a missing key or a value that does not parse gives the default.
  int readInteger(const QByteArray& section, const QByteArray& key, int defaultValue) const;
  // Read as an integer: any value other than 0 is true.
  bool readBool(const QByteArray& section, const QByteArray& key, bool defaultValue) const;

  // Writes return false and set errorString() on failure (a full disk, a
  // read-only folder, a file marked read-only); the file on disk is then
  // unchanged byte for byte.
  bool writeString(const QByteArray& section, const QByteArray& key, const QByteArray& value);
  bool writeInteger(const QByteArray& section, const QByteArray& key, int value);
  bool writeBool(const QByteArray& section, const QByteArray& key, bool value);  // "1" / "0"
  // Several values in one replacement of the file, in their order: all of
  // them are written or none.
  bool writeStrings(const QList<IniValue>& values);

  // The file's bytes as they are on disk, nullopt when there is no file; and
  // putting such a snapshot back (removing the file for nullopt), for a
  // change of several files that must not stop half way.
  std::optional<QByteArray> fileBytes() const;
  bool restoreBytes(const std::optional<QByteArray>& bytes);

  QString errorString() const { return error_; }

 private:
  const IniContents& contents() const;
  bool replaceWith(const QByteArray& bytes);

  QString path_;
  Access access_;
  QString error_;
  mutable std::shared_ptr<const IniContents> contents_;  // null until the first read
};

// Removes what writes of the files `names` in `folder` left behind when the
// program was killed in the middle of one (the new file, written beside the
// old one under "<name>.XXXXXX", never renamed). Only for the one running
// copy of the program: another copy could be writing.
void removeInterruptedWrites(const QString& folder, const QStringList& names);

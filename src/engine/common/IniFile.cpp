#include "IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The lines of a file with an index of its sections and keys.
struct IniContents {
  // One physical line; `text` is without its line end.
  struct Line {
    enum Kind { Other, Section, Entry };
    Kind kind = Other;
    QByteArray text;
    QByteArray ending;  // "\r\n", "\n", "\r" or empty for the last line
    QByteArray name;    // section name or key
    QByteArray value;   // entry value
  };
  struct Section {
    QByteArray name;   // the spelling of its first header
    qsizetype header;  // the line of its first header
  };
  using EntryKey = std::pair<qsizetype, QByteArray>;  // index in `sections`, folded key

  QList<Line> lines;
  QList<Section> sections;                    // file order, each name once
  QHash<QByteArray, qsizetype> sectionIndex;  // folded name -> index in `sections`
  QHash<EntryKey, qsizetype> entries;         // -> the first entry line, later duplicate sections included
  bool exists = false;
  QString error;  // set when the file exists but cannot be read

  // Index in `sections`, or -1.
  qsizetype section(const QByteArray& name) const;
  // The first entry line for section/key, or -1.
  qsizetype entry(const QByteArray& section, const QByteArray& key) const;
};

namespace {

using Line = IniContents::Line;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

QByteArrayView trimmed(QByteArrayView bytes) {
  qsizetype begin = 0;
  qsizetype end = bytes.size();
  while (begin < end && isBlank(bytes[begin])) ++begin;
  while (end > begin && isBlank(bytes[end - 1])) --end;
  return bytes.sliced(begin, end - begin);
}

// Names are compared without regard to ASCII case only.
QByteArray folded(const QByteArray& name) { return name.toLower(); }

// The line ends are shared, not copied for every line.
QByteArray lineEnding(QByteArrayView ending) {
  static const QByteArray endings[] = {"\r\n", "\n", "\r", ""};
  for (const QByteArray& known : endings)
    if (ending == known) return known;
  return ending.toByteArray();
}

Line parseLine(QByteArrayView text, QByteArrayView ending) {
  Line line;
  line.text = text.toByteArray();
  line.ending = lineEnding(ending);
  const QByteArrayView content = trimmed(text);
  if (content.startsWith('[')) {
    // A header without "]" names the section up to the end of the line.
    const qsizetype close = content.indexOf(']');
    line.kind = Line::Section;
    line.name = trimmed(content.sliced(1, (close < 0 ? content.size() : close) - 1)).toByteArray();
    return line;
  }
  if (content.startsWith(';')) return line;
  const qsizetype equals = content.indexOf('=');
  if (equals <= 0) return line;  // no key: neither readable nor writable
  line.kind = Line::Entry;
  line.name = trimmed(content.first(equals)).toByteArray();
  line.value = trimmed(content.sliced(equals + 1)).toByteArray();
  return line;
}

// Inserts key -> value unless the key is there; returns the value kept.
template <typename Key>
qsizetype keepFirst(QHash<Key, qsizetype>& index, const Key& key, qsizetype value) {
  auto found = index.find(key);
  if (found == index.end()) found = index.insert(key, value);
  return *found;
}

// Splits the file into lines and indexes them in one pass.
IniContents parse(const QByteArray& bytes) {
  IniContents contents;
  contents.exists = true;
  qsizetype current = -1;  // entries before the first header belong nowhere
  qsizetype start = 0;
  const qsizetype size = bytes.size();
  while (start < size) {
    qsizetype end = start;
    while (end < size && bytes[end] != '\n' && bytes[end] != '\r') ++end;
    qsizetype next = end;
    if (next < size && bytes[next] == '\r') ++next;
    if (next < size && bytes[next] == '\n' && (next == end || bytes[next - 1] == '\r')) ++next;
    const QByteArrayView view(bytes);
    const Line& line =
        contents.lines.emplace_back(parseLine(view.sliced(start, end - start), view.sliced(end, next - end)));
    const qsizetype number = contents.lines.size() - 1;
    if (line.kind == Line::Section) {
      current = keepFirst(contents.sectionIndex, folded(line.name), contents.sections.size());
      if (current == contents.sections.size()) contents.sections.append({line.name, number});
    } else if (line.kind == Line::Entry && current >= 0) {
      keepFirst(contents.entries, {current, folded(line.name)}, number);
    }
    start = next;
  }
  return contents;
}

IniContents load(const QString& path) {
  QFile file(path);
  if (!file.exists()) return {};
  IniContents failed;
  failed.exists = true;
  if (!file.open(QIODevice::ReadOnly)) {
    failed.error = QStringLiteral("%1 kann nicht gelesen werden: %2").arg(path, file.errorString());
    return failed;
  }
  if (file.size() > IniFile::kMaxFileSize) {
    failed.error = QStringLiteral("%1 ist zu groß (%2 Bytes)").arg(path).arg(file.size());
    return failed;
  }
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    failed.error = QStringLiteral("%1 kann nicht gelesen werden: %2").arg(path, file.errorString());
    return failed;
  }
  return parse(bytes);
}

bool validName(const QByteArray& name) {
  return !name.isEmpty() && trimmed(name) == name && !name.contains('\r') && !name.contains('\n') &&
         !name.contains('\0');
}

// The mode of the new file: a private one is the owner's alone, a shared one
// keeps the mode of the file it replaces.
mode_t modeFor(const QByteArray& target, IniFile::Access access) {
  if (access == IniFile::Access::Private) return S_IRUSR | S_IWUSR;
  struct stat old {};
  if (stat(target.constData(), &old) == 0) return old.st_mode & 07777;
  return S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH;
}

// Flushes the folder holding `path` to disk.
void syncFolderOf(const QByteArray& path) {
  const qsizetype slash = path.lastIndexOf('/');
  const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
  const int fd = open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// Writes `bytes` to a new file beside `target` and renames it over `target`
// only when every write, the sync to disk and the close succeeded; otherwise
// the new file is removed and `target` stays as it was. Returns 0 or errno.
int replaceFile(const QByteArray& target, const QByteArray& bytes, mode_t mode) {
  // A file the user marked read-only stays as it is (also for root, whom
  // the permissions would not stop).
  if (struct stat old{}; stat(target.constData(), &old) == 0 && (old.st_mode & 0222) == 0) return EACCES;
  QByteArray temporary = target + ".XXXXXX";
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  int failure = fchmod(fd, mode) == 0 ? 0 : errno;
  for (qsizetype done = 0; !failure && done < bytes.size();) {
    const ssize_t written = write(fd, bytes.constData() + done, size_t(bytes.size() - done));
    if (written > 0)
      done += written;
    else if (written == 0 || errno != EINTR)
      failure = written == 0 ? EIO : errno;
  }
  if (!failure && fsync(fd) != 0) failure = errno;
  if (close(fd) != 0 && !failure) failure = errno;
  if (!failure && std::rename(temporary.constData(), target.constData()) != 0) failure = errno;
  if (failure) {
    unlink(temporary.constData());
    return failure;
  }
  // The rename itself lives in the folder: only once the folder is on disk
  // does a power cut leave the new file rather than the old one. The file is
  // replaced by now, so a folder that cannot be synced (some file systems
  // refuse it) does not make the write a failure.
  syncFolderOf(target);
  return 0;
}

// Puts one value into the lines of file (whose indexes then no longer
// match); false when the key already had that value.
bool applyValue(IniContents& file, const IniValue& v) {
  const QByteArray newline = "\r\n";
  QList<Line>& lines = file.lines;
  const auto& [section, key, value] = v;
  const qsizetype entry = file.entry(section, key);
  if (entry >= 0) {
    Line& line = lines[entry];
    if (line.value == value) return false;
    // Keep the key's spelling and everything before the "=".
    line.text = line.text.left(line.text.indexOf('=') + 1) + value;
  } else if (const qsizetype known = file.section(section); known >= 0) {
    // After the section's last entry, so that blank lines and comments
    // between sections stay where they are.
    qsizetype insertAt = file.sections[known].header + 1;
    for (qsizetype i = insertAt; i < lines.size() && lines[i].kind != Line::Section; ++i)
      if (lines[i].kind == Line::Entry) insertAt = i + 1;
    if (lines[insertAt - 1].ending.isEmpty()) lines[insertAt - 1].ending = newline;
    lines.insert(insertAt, parseLine(key + '=' + value, newline));
  } else {
    if (!lines.isEmpty() && lines.last().ending.isEmpty()) lines.last().ending = newline;
    lines.append(parseLine('[' + section + ']', newline));
    lines.append(parseLine(key + '=' + value, newline));
  }
  return true;
}

QByteArray serialize(const QList<Line>& lines) {
  QByteArray bytes;
  for (const Line& line : lines) bytes += line.text + line.ending;
  return bytes;
}

}  // namespace

qsizetype IniContents::section(const QByteArray& name) const { return sectionIndex.value(folded(name), -1); }

qsizetype IniContents::entry(const QByteArray& sectionName, const QByteArray& key) const {
  const qsizetype found = section(sectionName);
  return found < 0 ? -1 : entries.value({found, folded(key)}, -1);
}

IniFile::IniFile(QString path, Access access) : path_(std::move(path)), access_(access) {}

IniFile IniFile::fromBytes(const QByteArray& bytes) {
  IniFile file({});
  file.contents_ = std::make_shared<const IniContents>(parse(bytes));
  return file;
}

const IniContents& IniFile::contents() const {
  if (!contents_) contents_ = std::make_shared<const IniContents>(load(path_));
  return *contents_;
}

QList<std::pair<QByteArray, std::optional<QByteArray>>> IniFile::sectionValues(const QByteArray& key) const {
  const IniContents& file = contents();
  const QByteArray foldedKey = folded(key);
  QList<std::pair<QByteArray, std::optional<QByteArray>>> values;
  values.reserve(file.sections.size());
  for (qsizetype section = 0; section < file.sections.size(); ++section) {
    const qsizetype entry = file.entries.value({section, foldedKey}, -1);
    values.append(
        {file.sections[section].name, entry < 0 ? std::nullopt : std::optional<QByteArray>(file.lines[entry].value)});
  }
  return values;
}

QList<QByteArray> IniFile::sectionNames() const {
  QList<QByteArray> names;
  for (const IniContents::Section& section : contents().sections) names.append(section.name);
  return names;
}

std::optional<QByteArray> IniFile::value(const QByteArray& section, const QByteArray& key) const {
  const IniContents& file = contents();
  const qsizetype entry = file.entry(section, key);
  if (entry < 0) return std::nullopt;
  return file.lines[entry].value;
}

bool IniFile::hasKey(const QByteArray& section, const QByteArray& key) const { return value(section, key).has_value(); }

QByteArray IniFile::readString(const QByteArray& section, const QByteArray& key, const QByteArray& defaultValue) const {
  return value(section, key).value_or(defaultValue);
}

int IniFile::readInteger(const QByteArray& section, const QByteArray& key, int defaultValue) const {
  const std::optional<QByteArray> text = value(section, key);
  if (!text) return defaultValue;
  bool ok = false;
  const int number = text->toInt(&ok, 10);
  return ok ? number : defaultValue;
}

bool IniFile::readBool(const QByteArray& section, const QByteArray& key, bool defaultValue) const {
  return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool IniFile::writeInteger(const QByteArray& section, const QByteArray& key, int value) {
  return writeString(section, key, QByteArray::number(value));
}

bool IniFile::writeBool(const QByteArray& section, const QByteArray& key, bool value) {
  return writeInteger(section, key, value ? 1 : 0);
}

bool IniFile::writeString(const QByteArray& section, const QByteArray& key, const QByteArray& value) {
  return writeStrings({{section, key, value}});
}

bool IniFile::writeStrings(const QList<IniValue>& values) {
  error_.clear();
  for (const IniValue& v : values) {
    if (!validName(v.section) || v.section.contains(']') || !validName(v.key) || v.key.contains('=') ||
        v.key.startsWith('[') || v.key.startsWith(';')) {
      error_ = QStringLiteral("Ungültiger Abschnitt oder Schlüssel für %1").arg(path_);
      return false;
    }
    if (v.value.contains('\r') || v.value.contains('\n') || v.value.contains('\0')) {
      error_ = QStringLiteral("Ein Wert mit Zeilenumbruch kann nicht in %1 geschrieben werden").arg(path_);
      return false;
    }
  }
  IniContents file = load(path_);  // afresh: what others wrote meanwhile stays
  if (!file.error.isEmpty()) {
    error_ = file.error;
    return false;
  }

  bool changed = false;
  for (const IniValue& v : values) {
    if (!applyValue(file, v)) continue;
    changed = true;
    file = parse(serialize(file.lines));
  }
  if (!changed) {
    contents_ = std::make_shared<const IniContents>(std::move(file));
    return true;
  }
  return replaceWith(serialize(file.lines));
}

std::optional<QByteArray> IniFile::fileBytes() const {
  QFile file(path_);
  if (!file.exists()) return std::nullopt;
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool IniFile::restoreBytes(const std::optional<QByteArray>& bytes) {
  error_.clear();
  if (bytes) return replaceWith(*bytes);
  if (!QFile::exists(path_) || QFile::remove(path_)) {
    contents_.reset();
    return true;
  }
  error_ = QStringLiteral("%1 kann nicht entfernt werden").arg(path_);
  return false;
}

bool IniFile::replaceWith(const QByteArray& bytes) {
  // A link is followed, so that the file it points to is the one replaced.
  const QString canonical = QFileInfo(path_).canonicalFilePath();
  const QByteArray target = QFile::encodeName(canonical.isEmpty() ? path_ : canonical);
  if (const int failure = replaceFile(target, bytes, modeFor(target, access_))) {
    error_ = QStringLiteral("%1 kann nicht geschrieben werden: %2").arg(path_, qt_error_string(failure));
    return false;
  }
  contents_ = std::make_shared<const IniContents>(parse(bytes));
  return true;
}

void removeInterruptedWrites(const QString& folder, const QStringList& names) {
  const QDir dir(folder);
  for (const QString& name : names) {
    // The six characters mkostemp and QSaveFile put in place of XXXXXX.
    const QRegularExpression leftover("^" + QRegularExpression::escape(name) + "\\.[A-Za-z0-9]{6}$");
    for (const QString& entry : dir.entryList({name + ".??????"}, QDir::Files | QDir::Hidden))
      if (leftover.match(entry).hasMatch()) QFile::remove(dir.filePath(entry));
  }
}

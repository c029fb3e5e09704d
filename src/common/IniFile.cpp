/*
 * Reads and edits an INI file byte for byte: every call loads the whole file again, splits it into
 * Line records that keep their text and line end, and matches names without regard to case. Reads
 * go through value(), which findEntry answers from the first matching entry of any same-named
 * section. writeString changes or adds a single line and rebuilds the file from every other line
 * unchanged, so comments and blank lines survive. It replaces the file through QSaveFile, and a
 * failure leaves its message in error_.
 */
#include "IniFile.h"

#include <QFile>
#include <QSaveFile>


namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Only spaces and tabs count as blank here, unlike QByteArray::trimmed; validName relies on this
// to reject names with outer blanks.
QByteArray trimmed(QByteArray bytes) {
  qsizetype begin = 0;
  qsizetype end = bytes.size();
  while (begin < end && isBlank(bytes[begin])) ++begin;
  while (end > begin && isBlank(bytes[end - 1])) --end;
  return bytes.mid(begin, end - begin);
}

bool sameName(const QByteArray& a, const QByteArray& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// One physical line of the file; `text` is without its line end.
struct Line {
  enum Kind { Other, Section, Entry };
  Kind kind = Other;
  QByteArray text;
  QByteArray ending;  // "\r\n", "\n", "\r" or empty for the last line
  QByteArray name;    // section name or key
  QByteArray value;   // entry value
};

// The first "=" splits key from value, so "a = b=c" gives key "a" and value "b=c"; text and ending
// are kept unchanged so that writing reproduces the line.
Line parseLine(QByteArray text, QByteArray ending) {
  Line line;
  line.text = std::move(text);
  line.ending = std::move(ending);
  const QByteArray content = trimmed(line.text);
  if (content.startsWith('[')) {
    // A header without "]" names the section up to the end of the line.
    const qsizetype close = content.indexOf(']');
    line.kind = Line::Section;
    // For "[ Main ]" close is 7, mid(1, 6) gives " Main " and trimming gives "Main"; without "]"
    // the length -1 takes the rest of the line.
    line.name = trimmed(content.mid(1, close < 0 ? -1 : close - 1));
    return line;
  }
  if (content.startsWith(';')) return line;
  const qsizetype equals = content.indexOf('=');
  if (equals <= 0) return line;  // no key: neither readable nor writable
  line.kind = Line::Entry;
  line.name = trimmed(content.left(equals));
  line.value = trimmed(content.mid(equals + 1));
  return line;
}

// Each "\r\n", "\n" or lone "\r" ends one line: "a\r\nb\n" gives "a" with "\r\n" and "b" with
// "\n". A final line end adds no empty line, and an empty file gives no lines.
QList<Line> splitLines(const QByteArray& bytes) {
  QList<Line> lines;
  qsizetype start = 0;
  const qsizetype size = bytes.size();
  while (start < size) {
    qsizetype end = start;
    while (end < size && bytes[end] != '\n' && bytes[end] != '\r') ++end;
    qsizetype next = end;
    if (next < size && bytes[next] == '\r') ++next;
    // A "\n" is joined only to the "\r" right before it, so "\n\r" ends two lines rather than one.
    if (next < size && bytes[next] == '\n' && (next == end || bytes[next - 1] == '\r')) ++next;
    lines.append(parseLine(bytes.mid(start, end - start), bytes.mid(end, next - end)));
    start = next;
  }
  return lines;
}

struct Document {
  QList<Line> lines;
  bool exists = false;
  QString error;  // set when the file exists but cannot be read
};

// A missing file gives no lines and exists false, which writeString treats as a new file; an
// unreadable or oversized one sets error, and writeString then refuses to write over it.
Document load(const QString& path) {
  Document doc;
  QFile file(path);
  if (!file.exists()) return doc;
  doc.exists = true;
  if (!file.open(QIODevice::ReadOnly)) {
    doc.error = QStringLiteral("%1 kann nicht gelesen werden: %2").arg(path, file.errorString());
    return doc;
  }
  // Checked before readAll, so an oversized file is never read into memory.
  if (file.size() > IniFile::kMaxFileSize) {
    doc.error = QStringLiteral("%1 ist zu groß (%2 Bytes)").arg(path).arg(file.size());
    return doc;
  }
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    doc.error = QStringLiteral("%1 kann nicht gelesen werden: %2").arg(path, file.errorString());
    return doc;
  }
  doc.lines = splitLines(bytes);
  return doc;
}

// Index of the first entry line for section/key, or -1. Duplicate sections
// are searched in file order.
qsizetype findEntry(const QList<Line>& lines, const QByteArray& section, const QByteArray& key) {
  // Lines before the first header are in no section; comments and other lines do not end a
  // section.
  bool inSection = false;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const Line& line = lines[i];
    if (line.kind == Line::Section)
      inSection = sameName(line.name, section);
    else if (inSection && line.kind == Line::Entry && sameName(line.name, key))
      return i;
  }
  return -1;
}

// Non-empty, with no outer blanks, line end or NUL byte, so that parseLine reads the written name
// back unchanged.
bool validName(const QByteArray& name) {
  return !name.isEmpty() && trimmed(name) == name && !name.contains('\r') && !name.contains('\n') &&
         !name.contains('\0');
}

}  // namespace

IniFile::IniFile(QString path, Access access) : path_(std::move(path)), access_(access) {}

// Each section appears once, under its first header's spelling, in file order. For "[A] k=1 [a]
// k=2 [B]" and key k the result is (A, 1), (B, none).
QList<std::pair<QByteArray, std::optional<QByteArray>>> IniFile::sectionValues(const QByteArray& key) const {
  const QList<Line> lines = load(path_).lines;
  QList<std::pair<QByteArray, std::optional<QByteArray>>> sections;
  for (const Line& line : lines) {
    if (line.kind != Line::Section) continue;
    bool known = false;
    for (const auto& section : sections) known = known || sameName(section.first, line.name);
    if (known) continue;
    const qsizetype entry = findEntry(lines, line.name, key);
    sections.append({line.name, entry < 0 ? std::nullopt : std::optional<QByteArray>(lines[entry].value)});
  }
  return sections;
}

QList<QByteArray> IniFile::sectionNames() const {
  QList<QByteArray> names;
  for (const auto& section : sectionValues(QByteArray())) names.append(section.first);
  return names;
}

std::optional<QByteArray> IniFile::value(const QByteArray& section, const QByteArray& key) const {
  const Document doc = load(path_);
  const qsizetype index = findEntry(doc.lines, section, key);
  if (index < 0) return std::nullopt;
  return doc.lines[index].value;
}

bool IniFile::hasKey(const QByteArray& section, const QByteArray& key) const {
  return value(section, key).has_value();
}

QByteArray IniFile::readString(const QByteArray& section, const QByteArray& key, const QByteArray& defaultValue) const {
  return value(section, key).value_or(defaultValue);
}

int IniFile::readInteger(const QByteArray& section, const QByteArray& key, int defaultValue) const {
  const std::optional<QByteArray> text = value(section, key);
  if (!text) return defaultValue;
  bool ok = false;
  // Base 10 only: "1.5", "0x10" or a number beyond the range of int gives the default.
  const int number = text->toInt(&ok, 10);
  return ok ? number : defaultValue;
}

bool IniFile::readBool(const QByteArray& section, const QByteArray& key, bool defaultValue) const {
  // Any integer but 0 reads as true; text that is no integer gives the default.
  return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool IniFile::writeInteger(const QByteArray& section, const QByteArray& key, int value) {
  return writeString(section, key, QByteArray::number(value));
}

bool IniFile::writeBool(const QByteArray& section, const QByteArray& key, bool value) {
  return writeInteger(section, key, value ? 1 : 0);
}

bool IniFile::writeString(const QByteArray& section, const QByteArray& key, const QByteArray& value) {
  error_.clear();
  // These keep the written line parseable as the same names: "]" would cut the header short, "="
  // would split the key, and a key starting with "[" or ";" would read as a header or comment.
  if (!validName(section) || section.contains(']') || !validName(key) || key.contains('=') || key.startsWith('[') ||
      key.startsWith(';')) {
    error_ = QStringLiteral("Ungültiger Abschnitt oder Schlüssel für %1").arg(path_);
    return false;
  }
  if (value.contains('\r') || value.contains('\n') || value.contains('\0')) {
    error_ = QStringLiteral("Ein Wert mit Zeilenumbruch kann nicht in %1 geschrieben werden").arg(path_);
    return false;
  }
  Document doc = load(path_);
  if (!doc.error.isEmpty()) {
    error_ = doc.error;
    return false;
  }

  // Added lines use "\r\n"; existing lines keep their own ending.
  const QByteArray newline = "\r\n";
  QList<Line>& lines = doc.lines;
  const qsizetype entry = findEntry(lines, section, key);
  if (entry >= 0) {
    Line& line = lines[entry];
    if (line.value == value) return true;
    // Keep the key's spelling and everything before the "=".
    line.text = line.text.left(line.text.indexOf('=') + 1) + value;
  } else {
    // The key goes under the first header of that name, even when duplicates of it follow.
    qsizetype sectionLine = -1;
    for (qsizetype i = 0; i < lines.size() && sectionLine < 0; ++i)
      if (lines[i].kind == Line::Section && sameName(lines[i].name, section)) sectionLine = i;
    Line added = parseLine(key + '=' + value, newline);
    if (sectionLine < 0) {
      // A last line without a line end gets one, so the new header starts on its own line.
      if (!lines.isEmpty() && lines.last().ending.isEmpty()) lines.last().ending = newline;
      lines.append(parseLine('[' + section + ']', newline));
      lines.append(added);
    } else {
      // After the section's last entry, so that blank lines and comments
      // between sections stay where they are.
      qsizetype insertAt = sectionLine + 1;
      // With the header at 3, entries at 4 and 5 and a comment at 6, insertAt ends at 6. A section
      // without entries gets the line right after its header.
      for (qsizetype i = sectionLine + 1; i < lines.size() && lines[i].kind != Line::Section; ++i)
        if (lines[i].kind == Line::Entry) insertAt = i + 1;
      if (lines[insertAt - 1].ending.isEmpty()) lines[insertAt - 1].ending = newline;
      lines.insert(insertAt, added);
    }
  }

  QByteArray bytes;
  for (const Line& line : lines) bytes += line.text + line.ending;

  // QSaveFile replaces the target only on commit, so a failed write leaves the old file as it was.
  QSaveFile file(path_);
  if (!file.open(QIODevice::WriteOnly)) {
    error_ = QStringLiteral("%1 kann nicht geschrieben werden: %2").arg(path_, file.errorString());
    return false;
  }
  // Private files are set to owner-only on every write; other files get permissions only when they
  // are new.
  if (access_ == Access::Private)
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  else if (!doc.exists)
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);
  if (file.write(bytes) != bytes.size() || !file.commit()) {
    error_ = QStringLiteral("%1 kann nicht geschrieben werden: %2").arg(path_, file.errorString());
    file.cancelWriting();
    return false;
  }
  return true;
}

// The INI file: any file reads without harm, and a write of one key reads
// back as written and changes no other key or section.
//
// Input: the section, key and value to write, each ended by a NUL byte, then
// the file's bytes.
#include <QFile>
#include <QList>
#include <QSet>
#include <cstdint>

#include "FuzzSupport.h"
#include "IniFile.h"

namespace {

QByteArray withoutBlanks(QByteArray text) {
  while (!text.isEmpty() && (text.front() == ' ' || text.front() == '\t')) text.remove(0, 1);
  while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t')) text.chop(1);
  return text;
}

// Every name that may be a key somewhere in the file: the text before an
// "=" on any line, without its blanks, in lower case.
QSet<QByteArray> keysIn(const QByteArray& bytes) {
  QSet<QByteArray> keys;
  for (const QByteArray& line : QByteArray(bytes).replace('\r', '\n').split('\n')) {
    const qsizetype equals = line.indexOf('=');
    if (equals > 0) keys.insert(withoutBlanks(line.left(equals)).toLower());
  }
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QByteArray rest(reinterpret_cast<const char*>(data), qsizetype(size));
  const QByteArray section = fuzz::takeField(rest);
  const QByteArray key = fuzz::takeField(rest);
  const QByteArray value = fuzz::takeField(rest);
  const QByteArray original = rest;

  const QString path = fuzz::scratchFolder() + QStringLiteral("/fuzz.ini");
  {
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(original);
  }
  const IniFile before(path);
  const QSet<QByteArray> keys = keysIn(original) + QSet<QByteArray>{key.toLower()};
  QHash<QByteArray, QList<std::pair<QByteArray, std::optional<QByteArray>>>> valuesBefore;
  for (const QByteArray& k : keys) valuesBefore.insert(k, before.sectionValues(k));

  IniFile writer(path);
  if (!writer.writeString(section, key, value)) {
    // Refused: the file is as it was.
    FUZZ_CHECK(!writer.errorString().isEmpty());
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::ReadOnly) && file.readAll() == original);
    return 0;
  }

  const IniFile after(path);
  FUZZ_CHECK(after.value(section, key) == withoutBlanks(value));
  // Sections stay in their order; a new one comes last.
  QList<QByteArray> names = after.sectionNames();
  if (names.size() == before.sectionNames().size() + 1) {
    FUZZ_CHECK(names.last() == section);
    names.removeLast();
  }
  FUZZ_CHECK(names == before.sectionNames());
  for (const QByteArray& k : keys) {
    auto expected = valuesBefore.value(k);
    if (expected.size() < after.sectionNames().size()) expected.append({section, std::nullopt});
    for (auto& [name, v] : expected)
      if (k == key.toLower() && name.toLower() == section.toLower()) v = withoutBlanks(value);
    FUZZ_CHECK(after.sectionValues(k) == expected);
  }
  return 0;
}

/*
 * Checks IniFile in a fresh temporary folder per test, with files written raw by put and read back
 * raw by contents. Reads match sections and keys without regard to case and trim blanks; writes
 * change one line in place and keep every other byte; several values are written all or none;
 * names and values that would break the layout are refused. Further cases cover failing or
 * oversized files, symbolic links, permissions of shared and private files, and removing temporary
 * files left by killed writes.
 */
#include "IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

class IniFileTest : public testing::Test {
 protected:
  // Every helper defaults to test.ini, so most tests never name a file.
  QString path(const QString& name = QStringLiteral("test.ini")) const { return dir_.filePath(name); }
  void put(const QByteArray& bytes, const QString& name = QStringLiteral("test.ini")) const {
    QFile file(path(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  QByteArray contents(const QString& name = QStringLiteral("test.ini")) const {
    QFile file(path(name));
    // "<missing>" lets a vanished file differ from an empty one in the checks.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }
  QTemporaryDir dir_;
};

// An expected value of nullopt means the key is not found, which differs from a present empty
// value.
struct ReadCase {
  const char* name;
  QByteArray file;
  QByteArray section;
  QByteArray key;
  std::optional<QByteArray> expected;
};

// The cases fix the rules: the first duplicate key or section wins, a later duplicate section
// still supplies keys the first lacks, a header without ] opens a section, and a lone CR ends a
// line.
TEST_F(IniFileTest, ReadsValuesByWindowsRules) {
  const ReadCase cases[] = {
      {"plain", "[A]\r\nk=v\r\n", "A", "k", "v"},
      {"LF only", "[A]\nk=v\n", "A", "k", "v"},
      {"no final newline", "[A]\r\nk=v", "A", "k", "v"},
      {"section case", "[Programm]\r\nk=v\r\n", "PROGRAMM", "k", "v"},
      {"key case", "[A]\r\nVolume=7\r\n", "A", "vOLUME", "7"},
      {"blanks around key and value", "[A]\r\n  k \t=  v w \r\n", "A", "k", "v w"},
      {"bytes kept", "[A]\r\nk=\xe4\xf6\xfc=;\"x\"\r\n", "A", "k", "\xe4\xf6\xfc=;\"x\""},
      {"empty value present", "[A]\r\nk=\r\n", "A", "k", ""},
      {"missing key", "[A]\r\nk=v\r\n", "A", "other", std::nullopt},
      {"missing section", "[A]\r\nk=v\r\n", "B", "k", std::nullopt},
      {"key of another section", "[A]\r\nk=v\r\n[B]\r\n", "B", "k", std::nullopt},
      {"comment line", "[A]\r\n;k=v\r\n", "A", ";k", std::nullopt},
      {"line without =", "[A]\r\nnothing here\r\nk=v\r\n", "A", "nothing here", std::nullopt},
      {"key outside any section", "k=v\r\n[A]\r\n", "A", "k", std::nullopt},
      {"first duplicate key wins", "[A]\r\nk=1\r\nk=2\r\n", "A", "k", "1"},
      {"first duplicate section wins", "[A]\r\nk=1\r\n[B]\r\n[a]\r\nk=2\r\n", "A", "k", "1"},
      {"key only in a later duplicate", "[A]\r\nx=1\r\n[a]\r\nk=2\r\n", "A", "k", "2"},
      {"header without ]", "[A\r\nk=v\r\n", "A", "k", "v"},
      {"binary garbage around", QByteArray("\x00\xff\r\n[A]\r\nk=v\r\n\x01\x02\x00", 18), "A", "k", "v"},
      {"lone CR line ends", "[A]\rk=v\r", "A", "k", "v"},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // put overwrites the same file for each case, and a new IniFile reads it each time.
    put(c.file);
    EXPECT_EQ(IniFile(path()).value(c.section, c.key), c.expected);
  }
}

TEST_F(IniFileTest, TypedReadsAndDefaults) {
  put("[A]\r\nnum=42\r\nneg=-3\r\nbad=12abc\r\nempty=\r\nzero=0\r\ntwo=2\r\n");
  const IniFile ini(path());
  // readInteger falls back to its default for text that is not wholly a number, such as "12abc",
  // and for empty or missing values.
  EXPECT_EQ(ini.readInteger("A", "num", 5), 42);
  EXPECT_EQ(ini.readInteger("A", "neg", 5), -3);
  EXPECT_EQ(ini.readInteger("A", "bad", 5), 5);
  EXPECT_EQ(ini.readInteger("A", "empty", 5), 5);
  EXPECT_EQ(ini.readInteger("A", "missing", 5), 5);
  // readBool reads 0 as false and any other number, such as 2, as true.
  EXPECT_FALSE(ini.readBool("A", "zero", true));
  EXPECT_TRUE(ini.readBool("A", "two", false));
  EXPECT_TRUE(ini.readBool("A", "missing", true));
  // readString returns a present empty value; the default is used only when the key is absent.
  EXPECT_EQ(ini.readString("A", "empty", "default"), "");
  EXPECT_EQ(ini.readString("A", "missing", "default"), "default");
}

TEST_F(IniFileTest, MissingFileReadsDefaults) {
  const IniFile ini(path("absent.ini"));
  EXPECT_TRUE(ini.sectionNames().isEmpty());
  EXPECT_EQ(ini.readInteger("A", "k", 9), 9);
}

TEST_F(IniFileTest, SectionNamesInFileOrderOnce) {
  // The key before any section is ignored, [stream] repeats Stream without regard to case so only
  // the first spelling is listed, "[Drei" still counts, and a line starting with ; is no section.
  put("k=v\r\n[Stream]\r\n[Zwei]\r\n[stream]\r\n[Drei\r\n; [Kommentar]\r\n");
  EXPECT_EQ(IniFile(path()).sectionNames(), (QList<QByteArray>{"Stream", "Zwei", "Drei"}));
}

struct WriteCase {
  const char* name;
  QByteArray before;
  QByteArray section;
  QByteArray key;
  QByteArray value;
  QByteArray after;
};

// Traced: " KeY = old" written under "a"/"key" keeps the key and its blanks before = and becomes "
// KeY =new"; a new key goes after the section's last entry, before the blank line; a new section
// is appended with CR LF even after a file without a final newline.
TEST_F(IniFileTest, WritesChangeOnlyTheirKey) {
  const WriteCase cases[] = {
      {"change in place", "; c\r\n[A]\r\nx=1\r\nk=old\r\ny=2\r\n", "A", "k", "new",
       "; c\r\n[A]\r\nx=1\r\nk=new\r\ny=2\r\n"},
      {"key spelling kept", "[A]\r\n KeY = old\r\n", "a", "key", "new", "[A]\r\n KeY =new\r\n"},
      {"LF file keeps its lines", "[A]\nk=old\nz=1\n", "A", "k", "new", "[A]\nk=new\nz=1\n"},
      {"new key after the section's last entry", "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n", "A", "k", "v",
       "[A]\r\nx=1\r\nk=v\r\n\r\n[B]\r\ny=2\r\n"},
      {"new key in an empty section", "[A]\r\n[B]\r\n", "A", "k", "v", "[A]\r\nk=v\r\n[B]\r\n"},
      {"new section at the end", "[A]\r\nx=1", "B", "k", "v", "[A]\r\nx=1\r\n[B]\r\nk=v\r\n"},
      {"created file", "", "B", "k", "v", "[B]\r\nk=v\r\n"},
      {"first duplicate changed", "[A]\r\nk=1\r\nk=2\r\n[a]\r\nk=3\r\n", "A", "k", "9",
       "[A]\r\nk=9\r\nk=2\r\n[a]\r\nk=3\r\n"},
      {"garbage kept", QByteArray("\x00\xff\r\n[A]\r\nno equals\r\nk=1\r\n", 24), "A", "k", "2",
       QByteArray("\x00\xff\r\n[A]\r\nno equals\r\nk=2\r\n", 24)},
      {"empty value", "[A]\r\nk=1\r\n", "A", "k", "", "[A]\r\nk=\r\n"},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Removing the file first lets the "created file" case start with no file at all.
    QFile::remove(path());
    if (!c.before.isEmpty()) put(c.before);
    IniFile ini(path());
    ASSERT_TRUE(ini.writeString(c.section, c.key, c.value)) << ini.errorString().toStdString();
    EXPECT_EQ(contents(), c.after);
    // value answers the just written value from the object without reading the file again.
    EXPECT_EQ(ini.value(c.section, c.key), c.value);
  }
}

// An object answers reads from what it read first and what it wrote itself;
// a write starts from the file as it is now, so that no other change is lost.
TEST_F(IniFileTest, WritesStartFromTheFileAsItIsNow) {
  put("[A]\r\nk=1\r\n");
  IniFile first(path());
  EXPECT_EQ(first.value("a", "K"), "1");
  IniFile second(path());
  ASSERT_TRUE(second.writeString("A", "other", "2"));
  // first still answers from what it read, so the key second wrote is not seen yet.
  EXPECT_EQ(first.value("A", "other"), std::nullopt);
  ASSERT_TRUE(first.writeString("A", "k", "3"));
  // first's write starts from the file as it is now, so second's "other=2" survives beside k=3.
  EXPECT_EQ(contents(), "[A]\r\nk=3\r\nother=2\r\n");
  // After its own write first sees other as well.
  EXPECT_EQ(first.value("A", "other"), "2");
}

TEST_F(IniFileTest, WriteThroughALinkReplacesTheFileItPointsTo) {
  put("[A]\r\nk=1\r\n", "real.ini");
  ASSERT_TRUE(QFile::link(path("real.ini"), path("link.ini")));
  IniFile ini(path("link.ini"));
  ASSERT_TRUE(ini.writeString("A", "k", "2")) << ini.errorString().toStdString();
  // The link stays a link, and the file it points to gets the new contents.
  EXPECT_TRUE(QFileInfo(path("link.ini")).isSymLink());
  EXPECT_EQ(contents("real.ini"), "[A]\r\nk=2\r\n");
}

TEST_F(IniFileTest, SeveralValuesAreWrittenAllOrNone) {
  put("[A]\r\nk=1\r\n");
  IniFile file(path());
  // Traced: k is changed in place, zwei is added after it in A, and B is appended at the end.
  ASSERT_TRUE(file.writeStrings({{"A", "k", "2"}, {"B", "neu", "x"}, {"A", "zwei", "y"}}));
  EXPECT_EQ(contents(), "[A]\r\nk=2\r\nzwei=y\r\n[B]\r\nneu=x\r\n");
  // One value that cannot be stored, and nothing is written.
  EXPECT_FALSE(file.writeStrings({{"A", "k", "3"}, {"A", "bad", "line\nbreak"}}));
  EXPECT_EQ(contents(), "[A]\r\nk=2\r\nzwei=y\r\n[B]\r\nneu=x\r\n");

  // A snapshot put back, and no file for none.
  const std::optional<QByteArray> before = file.fileBytes();
  ASSERT_TRUE(file.writeString("A", "k", "4"));
  ASSERT_TRUE(file.restoreBytes(before));
  EXPECT_EQ(contents(), *before);
  ASSERT_TRUE(file.restoreBytes(std::nullopt));
  EXPECT_FALSE(QFile::exists(path()));
  EXPECT_EQ(file.fileBytes(), std::nullopt);
}

TEST_F(IniFileTest, AFileMarkedReadOnlyIsNotReplaced) {
  put("[A]\r\nk=1\r\n");
  // Read-only for everyone, the file is refused even though the folder is writable, and the error
  // names it.
  ASSERT_TRUE(QFile::setPermissions(path(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
  IniFile file(path());
  EXPECT_FALSE(file.writeString("A", "k", "2"));
  EXPECT_TRUE(file.errorString().contains("test.ini")) << file.errorString();
  EXPECT_EQ(contents(), "[A]\r\nk=1\r\n");
  QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner);
}

TEST_F(IniFileTest, BooleansAndIntegersWrittenAsDecimal) {
  IniFile ini(path());
  // Booleans are written as 1 and 0, integers in decimal with a minus sign.
  ASSERT_TRUE(ini.writeBool("P", "on", true));
  ASSERT_TRUE(ini.writeBool("P", "off", false));
  ASSERT_TRUE(ini.writeInteger("P", "n", -1));
  EXPECT_EQ(contents(), "[P]\r\non=1\r\noff=0\r\nn=-1\r\n");
}

TEST_F(IniFileTest, RefusesWritesThatWouldCorruptTheFile) {
  put("[A]\r\nk=v\r\n");
  IniFile ini(path());
  // Refused names: line breaks, = in a key, ] in a section, an empty section or key, and keys that
  // look like a header or a comment; the values after them hold line breaks or a NUL byte.
  const std::pair<QByteArray, QByteArray> badNames[] = {{"A", "x\r\ny"}, {"A", "k=x"}, {"A]", "k"}, {"", "k"},
                                                        {"A", ""},       {"A", "[B]"}, {"A", ";k"}};
  for (const auto& [section, key] : badNames) {
    EXPECT_FALSE(ini.writeString(section, key, "v")) << section.constData() << "/" << key.constData();
    EXPECT_FALSE(ini.errorString().isEmpty());
  }
  for (const QByteArray& value : {QByteArray("a\r\n[B]"), QByteArray("a\nb"), QByteArray("a\0b", 3)})
    EXPECT_FALSE(ini.writeString("A", "k", value));
  EXPECT_EQ(contents(), "[A]\r\nk=v\r\n");
}

TEST_F(IniFileTest, UnwritableFolderFailsAndKeepsNothingHalfDone) {
  put("x");
  // The path's parent is a regular file, so no file can be created below it.
  IniFile inFile(path("test.ini/child.ini"));  // the "folder" is a file
  EXPECT_FALSE(inFile.writeString("A", "k", "v"));
  EXPECT_FALSE(inFile.errorString().isEmpty());
  IniFile inMissing(path("no/such/folder/kv.ini"));
  EXPECT_FALSE(inMissing.writeString("A", "k", "v"));
  // The file used as a folder keeps its single byte.
  EXPECT_EQ(contents(), "x");
}

// A write that fails half way (the file size limit is hit while the new
// contents are written) leaves the old file byte-identical and no stray
// temporary file behind.
TEST_F(IniFileTest, FailureInTheMiddleOfAWriteKeepsTheOldFile) {
  QByteArray old = "; keep me\r\n[A]\r\nk=old\r\n";
  // 2000 filler lines of about 22 bytes make some 44 KB, far above the 4096-byte limit set below.
  for (int i = 0; i < 2000; ++i) old += "filler" + QByteArray::number(i) + "=some value\r\n";
  put(old);
  IniFile ini(path());

  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the
  // process; limit and handler are restored before any check runs.
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool written = ini.writeString("A", "k", "new");
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);

  EXPECT_FALSE(written);
  EXPECT_FALSE(ini.errorString().isEmpty());
  EXPECT_EQ(contents(), old);
  // Only test.ini remains, so the temporary file of the failed write was removed.
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{"test.ini"});
}

TEST_F(IniFileTest, OversizedFileIsNeitherReadNorOverwritten) {
  QByteArray big = "[A]\r\nk=v\r\n";
  // The header plus kMaxFileSize filler bytes is larger than kMaxFileSize.
  big += QByteArray(IniFile::kMaxFileSize, 'x');
  put(big);
  IniFile ini(path());
  // A file over the limit is treated as unreadable: the default comes back, the write is refused
  // and the size stays the same.
  EXPECT_EQ(ini.readString("A", "k", "default"), "default");
  EXPECT_FALSE(ini.writeString("A", "k", "w"));
  EXPECT_EQ(QFileInfo(path()).size(), big.size());
}

TEST_F(IniFileTest, PermissionsOfSharedAndPrivateFiles) {
  const auto othersMayRead = [this](const QString& name) {
    return (QFile(path(name)).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther)) != 0;
  };
  IniFile created(path("created.ini"));
  ASSERT_TRUE(created.writeString("A", "k", "v"));
  // A file created without Access::Private stays readable by others.
  EXPECT_TRUE(othersMayRead("created.ini"));

  // A shipped file that is readable by everyone becomes private at the
  // first write of a private file; a shared file keeps what it had.
  for (const char* name : {"private.ini", "shared.ini"}) {
    put("[A]\r\n", name);
    QFile::setPermissions(path(name), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
  }
  // Access::Private takes read rights from group and others at the first write of an existing
  // file; the same start in shared.ini keeps ReadOther.
  IniFile secret(path("private.ini"), IniFile::Access::Private);
  ASSERT_TRUE(secret.writeString("Chat", "SOCKS-PW", "pw"));
  EXPECT_FALSE(othersMayRead("private.ini"));
  IniFile shared(path("shared.ini"));
  ASSERT_TRUE(shared.writeString("A", "k", "v"));
  EXPECT_TRUE(othersMayRead("shared.ini"));

  IniFile fresh(path("fresh-private.ini"), IniFile::Access::Private);
  ASSERT_TRUE(fresh.writeString("A", "k", "v"));
  EXPECT_FALSE(othersMayRead("fresh-private.ini"));
}

TEST_F(IniFileTest, WritesInterruptedByAKillAreRemovedAtTheNextStart) {
  // Only a listed name plus a dot and exactly six letters or digits is removed, as with "Ab12Cd"
  // and "x9Y8z7"; seven characters, a hyphen, ".bak" or an unlisted base name stay.
  for (const char* name : {"kvconfig.ini", "kvconfig.ini.Ab12Cd", "kvurls.ini.x9Y8z7", "kvconfig.ini.bak",
                           "kvconfig.ini.Ab12Cd7", "other.ini.Ab12Cd", "kvconfig.ini.Ab-2Cd"})
    put("[Programm]\n", name);
  removeInterruptedWrites(dir_.path(), {"kvconfig.ini", "kvurls.ini"});
  // QDir::Name sorts the listing so the comparison does not depend on directory order.
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files, QDir::Name),
            (QStringList{"kvconfig.ini", "kvconfig.ini.Ab-2Cd", "kvconfig.ini.Ab12Cd7", "kvconfig.ini.bak",
                         "other.ini.Ab12Cd"}));
}

}  // namespace

/*
 * Checks ProgramSettings and StationUrls against a fresh temporary folder per test, where
 * kvconfig.ini and kvurls.ini are written raw with put and read back raw with contents. The cases
 * cover the defaults when both files are absent, values present but empty that win over defaults,
 * the sixteen-character cut of UpdateID, the byte layout and permissions of writes, link sections
 * of kvurls.ini, and writing empty stream keys when the file has none.
 */
#include "Config.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class ConfigTest : public testing::Test {
 protected:
  // The ASSERT in this void helper returns only from put, so a failed open lets the test go on
  // with a missing file.
  void put(const QString& name, const QByteArray& bytes) const {
    QFile file(dir_.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  QByteArray contents(const QString& name) const {
    QFile file(dir_.filePath(name));
    // A missing file reads as an empty array, just as an empty file does.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  QTemporaryDir dir_;
};

TEST_F(ConfigTest, DefaultsOfAnEmptyFolder) {
  const ProgramSettings config(dir_.path());
  EXPECT_EQ(config.volume(), 95);
  EXPECT_EQ(config.visu(), 2);
  EXPECT_EQ(config.streamAutoPlay(), -1);
  EXPECT_TRUE(config.showAtStart());
  EXPECT_FALSE(config.volumeByMouse());
  EXPECT_EQ(config.skin(), "");
  // The ForOptions getters give a value to show when nothing is stored: skin() is empty while
  // skinForOptions() gives "standard", playChoice() -1 while playChoiceForOptions() gives 0.
  EXPECT_EQ(config.skinForOptions(), "standard");
  EXPECT_EQ(config.playChoice(), -1);
  EXPECT_EQ(config.playChoiceForOptions(), 0);
  EXPECT_EQ(config.updateId(), "");
  EXPECT_EQ(config.updateLastVGot(), "?");
  // The window getters return the default they are given when the key is absent.
  EXPECT_EQ(config.plX(17), 17);
  EXPECT_EQ(config.chBreit(500), 500);
  EXPECT_EQ(config.radioName(), "vu Diza Ziziz");
  EXPECT_EQ(config.playerName(), "daVozazu");
  EXPECT_FALSE(config.radioUrl().isEmpty());
  EXPECT_EQ(config.updateUrl(), "");
  EXPECT_EQ(config.chatUrl(), "");
  EXPECT_FALSE(config.updateAtStartup());
  EXPECT_EQ(config.chatChannel(), "#quillradio");
  EXPECT_EQ(config.chatServer(), "");  // none chosen for the station
  EXPECT_FALSE(config.chatTls());
  EXPECT_EQ(config.chatPort(), "6667");
  EXPECT_EQ(config.socksServer(), "");
  EXPECT_EQ(config.socksPort(), "");
  EXPECT_EQ(config.socksPassword(), "");
  // An absent nick is nullopt; the next test shows that a present empty nick is an empty array
  // instead.
  EXPECT_EQ(config.chatNick(), std::nullopt);

  const StationUrls urls(dir_.path());
  EXPECT_TRUE(urls.dsl().startsWith("http://"));
  EXPECT_TRUE(urls.dsl().endsWith(":8008/"));
  // Without kvurls.ini modem falls back to the same address as dsl, while dslForOptions stays
  // nullopt.
  EXPECT_EQ(urls.modem(), urls.dsl());
  EXPECT_EQ(urls.dslForOptions(), std::nullopt);
  EXPECT_TRUE(urls.links().isEmpty());
}

TEST_F(ConfigTest, PresentEmptyValuesAreNotDefaults) {
  // Section names are written in other case than elsewhere; lookups match them anyway, and every
  // key is present with an empty value.
  put("kvconfig.ini", "[programm]\r\nskin=\r\nUpdateLastVGot=\r\n[chat]\r\nnick=\r\nchannel=\r\n");
  put("kvurls.ini", "[STREAM]\r\ndsl=\r\n");
  const ProgramSettings config(dir_.path());
  EXPECT_EQ(config.skinForOptions(), "");
  EXPECT_EQ(config.updateLastVGot(), "");
  EXPECT_EQ(config.chatNick(), QByteArray(""));
  EXPECT_EQ(config.chatChannel(), "");
  const StationUrls urls(dir_.path());
  EXPECT_EQ(urls.dsl(), "");
  EXPECT_EQ(urls.dslForOptions(), QByteArray(""));
  // Modem is absent from the file, so it falls back to its non-empty default while dsl, present
  // but empty, stays empty.
  EXPECT_NE(urls.modem(), "");
}

TEST_F(ConfigTest, UpdateIdIsCutToSixteenCharacters) {
  put("kvconfig.ini", "[Programm]\r\nUpdateID=0123456789abcdefXYZ\r\n");
  ProgramSettings config(dir_.path());
  // The stored nineteen characters are cut to the first sixteen on reading.
  EXPECT_EQ(config.updateId(), "0123456789abcdef");
  ASSERT_TRUE(config.setUpdateId(config.updateId()));
  // Writing the cut value back replaces the line in place, so the file holds just the sixteen
  // characters.
  EXPECT_EQ(contents("kvconfig.ini"), "[Programm]\r\nUpdateID=0123456789abcdef\r\n");
  ASSERT_TRUE(config.setUpdateId("ABCDEFGHIJKLMNOPQRST"));
  EXPECT_EQ(config.updateId(), "ABCDEFGHIJKLMNOP");
}

TEST_F(ConfigTest, WritesKeepTheStationBrandingAndArePrivate) {
  const QByteArray radio = "[Radio]\r\nname=Mein Radio\r\nurl=http://example.org/\r\nupdate-at-startup=1\r\n";
  put("kvconfig.ini", radio);
  ProgramSettings config(dir_.path());
  ASSERT_TRUE(config.setVolume(40));
  ASSERT_TRUE(config.setVisu(-1));
  ASSERT_TRUE(config.setPlayerPosition(10, 20));
  ASSERT_TRUE(config.setUpdateLastVGot("1.2"));
  // The Radio section stays first and byte for byte; the new keys go into Programm and Fenster
  // sections appended after it, with setPlayerPosition writing Pl_x and Pl_y.
  EXPECT_EQ(contents("kvconfig.ini"), radio + "[Programm]\r\nVolume=40\r\nVisu=-1\r\nUpdateLastVGot=1.2\r\n"
                                              "[Fenster]\r\nPl_x=10\r\nPl_y=20\r\n");
  EXPECT_EQ(config.radioName(), "Mein Radio");
  EXPECT_TRUE(config.updateAtStartup());
  EXPECT_EQ(config.volume(), 40);
  EXPECT_EQ(config.plY(0), 20);

  QTemporaryDir fresh;
  ProgramSettings created(fresh.path());
  OptionsSettings withPassword;
  withPassword.socksPassword = "geheim";
  ASSERT_TRUE(created.setOptions(withPassword));
  // A kvconfig.ini first created by setOptions with a SOCKS password must not be readable by group
  // or others.
  EXPECT_EQ(QFile(created.path()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
}

// Sections count when they have a url key in any case, even an empty one; "Ohne Link" has none,
// and [Zweimal] and [zweimal] are one section where the first wins, giving four links with the
// last url "1".
TEST_F(ConfigTest, LinksAreTheSectionsWithAUrlKeyInFileOrder) {
  put("kvurls.ini", "[Stream]\r\nDSL=http://a/\r\nModem=http://b/\r\nurl=http://stream-link/\r\n"
                    "[News]\r\nURL=http://news/\r\n[Ohne "
                    "Link]\r\nx=1\r\n[Leer]\r\nurl=\r\n[Zweimal]\r\nurl=1\r\n[zweimal]\r\nurl=2\r\n");
  const QList<LinkSection> links = StationUrls(dir_.path()).links();
  ASSERT_EQ(links.size(), 4);
  EXPECT_EQ(links[0].caption, "Stream");
  EXPECT_EQ(links[0].url, "http://stream-link/");
  EXPECT_EQ(links[1].caption, "News");
  EXPECT_EQ(links[2].caption, "Leer");
  EXPECT_EQ(links[2].url, "");
  EXPECT_EQ(links[3].url, "1");
}

TEST_F(ConfigTest, OptionsOkWithoutStreamKeysWritesThemEmpty) {
  put("kvurls.ini", "[News]\r\nurl=http://news/\r\n");
  StationUrls urls(dir_.path());
  // With no Stream section both ForOptions values are nullopt; value_or turns them into empty
  // arrays, and setStreams appends a Stream section holding both keys empty.
  ASSERT_TRUE(
      urls.setStreams(urls.dslForOptions().value_or(QByteArray()), urls.modemForOptions().value_or(QByteArray())));
  EXPECT_EQ(urls.dsl(), "");
  EXPECT_EQ(urls.modem(), "");
  EXPECT_EQ(contents("kvurls.ini"), "[News]\r\nurl=http://news/\r\n[Stream]\r\nDSL=\r\nModem=\r\n");
}

}  // namespace

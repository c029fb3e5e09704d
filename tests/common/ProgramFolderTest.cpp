/*
 * Checks how ProgramFolder::resolve picks the settings folder from four paths given in order: an
 * override, the program's folder, a per-user config base and an installed defaults folder. A
 * non-empty override is returned as it is. The program's folder is used when it holds
 * kvconfig.ini, or when it is writable and the defaults folder does not exist. Otherwise a folder
 * under the config base is filled from the defaults.
 */
#include "ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void write(const QString& path, const QByteArray& bytes) {
  // Creates parent folders first, so nested files such as skins/standard/kvskin.ini can be
  // written.
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  // A failed ASSERT in this void helper only leaves the helper, and the calling test goes on.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

QByteArray read(const QString& path) {
  QFile file(path);
  // A missing file reads as this marker, so it never equals expected content and shows up in the
  // failure message.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

TEST(ProgramFolder, HomeOverrideWins) {
  QTemporaryDir home;
  QTemporaryDir exe;
  write(exe.filePath("kvconfig.ini"), "[Radio]\r\n");
  // The program folder holds kvconfig.ini and would count as portable, yet the non-empty override
  // still wins.
  EXPECT_EQ(ProgramFolder::resolve({home.path(), exe.path(), "/nonexistent", "/nonexistent"}), home.path());
}

TEST(ProgramFolder, PortableFolders) {
  QTemporaryDir withConfig;
  write(withConfig.filePath("kvconfig.ini"), "[Radio]\r\n");
  QTemporaryDir installedDefaults;
  // The defaults folder exists here, but kvconfig.ini in the program folder still makes it
  // portable.
  EXPECT_EQ(ProgramFolder::resolve({QString(), withConfig.path(), "/nonexistent", installedDefaults.path()}),
            withConfig.path());
  QTemporaryDir writable;
  // There is no kvconfig.ini, but the folder is writable and there are no defaults.
  EXPECT_EQ(ProgramFolder::resolve({QString(), writable.path(), "/nonexistent", "/nonexistent"}), writable.path());
}

// An installed program (its folder not writable) uses the per-user folder,
// filled from the installed defaults without touching the user's own files.
TEST(ProgramFolder, InstalledProgramFillsTheUserFolder) {
  QTemporaryDir root;
  const QString defaults = root.filePath("share/davozazu");
  write(defaults + "/kvconfig.ini", "[Radio]\r\nname=Default\r\n");
  write(defaults + "/kvurls.ini", "[Stream]\r\n");
  write(defaults + "/skins/standard/kvskin.ini", "[skin]\r\n");
  const QString config = root.filePath("config");
  write(config + "/davozazu/kvurls.ini", "[Mine]\r\nurl=x\r\n");

  // Writable, but an installed program: not portable.
  const QString bin = root.filePath("bin");
  QDir().mkpath(bin);
  const QString folder = ProgramFolder::resolve({QString(), bin, config, defaults});
  EXPECT_EQ(folder, config + "/davozazu");
  EXPECT_EQ(read(folder + "/kvconfig.ini"), "[Radio]\r\nname=Default\r\n");
  // The user's own file is kept, not replaced by the default.
  EXPECT_EQ(read(folder + "/kvurls.ini"), "[Mine]\r\nurl=x\r\n");
  EXPECT_EQ(read(folder + "/skins/standard/kvskin.ini"), "[skin]\r\n");
  // The copied kvconfig.ini gets no read permission for group or others.
  EXPECT_EQ(QFile(folder + "/kvconfig.ini").permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
}

}  // namespace

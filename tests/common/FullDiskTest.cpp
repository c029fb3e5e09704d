// Settings written to a file system that is full or read-only: the write
// fails with an error and the old files stay byte for byte. The program
// folder is a small tmpfs of its own, so this needs root (as CI runs).
#include "Config.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The old config holds a SOCKS password and SetUp sets its mode to 0600, so the checks can tell
// whether a failed write kept both its bytes and its mode.
const QByteArray kOldConfig =
    "[Radio]\r\nname=Mein Radio\r\nurl=http://example.org/\r\n"
    "[Programm]\r\nVolume=80\r\nVisu=3\r\nSkin=blau\r\nUpdateID=0123456789abcdef\r\nUpdateLastVGot=?\r\n"
    "[Fenster]\r\nPl_x=100\r\nPl_y=200\r\n[Chat]\r\nSOCKS-Server=proxy\r\nSOCKS-PW=geheim\r\n";

// Each link section is about 44 bytes, so the 600 of them make some 26 KB, well above the 8192
// bytes that fill(8192) leaves free.
QByteArray oldUrls() {
  QByteArray bytes = "[Stream]\r\nDSL=http://dsl/\r\nModem=http://modem/\r\n";
  for (int i = 0; i < 600; ++i)
    bytes += "[Link " + QByteArray::number(i) + "]\r\nurl=http://example.org/news/" + QByteArray::number(i) + "\r\n";
  return bytes;
}

class FullDiskTest : public testing::Test {
 protected:
  // Mounts a 512 KiB tmpfs of mode 0700 over the temporary folder; if mount fails the ASSERT ends
  // SetUp with mounted_ still false, so TearDown does not unmount.
  void SetUp() override {
    ASSERT_TRUE(mountPoint_.isValid());
    folder_ = mountPoint_.path();
    ASSERT_EQ(mount("tmpfs", QFile::encodeName(folder_).constData(), "tmpfs", 0, "size=512k,mode=0700"), 0)
        << "cannot mount a 512 KiB tmpfs on " << folder_.toStdString() << ": " << std::strerror(errno)
        << " (this test needs root)";
    mounted_ = true;
    put("kvconfig.ini", kOldConfig);
    ASSERT_TRUE(QFile::setPermissions(path("kvconfig.ini"), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    put("kvurls.ini", oldUrls());
  }
  void TearDown() override {
    if (mounted_) {
      // MNT_DETACH detaches the mount even if something still holds it open.
      EXPECT_EQ(umount2(QFile::encodeName(folder_).constData(), MNT_DETACH), 0) << std::strerror(errno);
    }
  }

  QString path(const QString& name) const { return folder_ + '/' + name; }
  void put(const QString& name, const QByteArray& bytes) const {
    QFile file(path(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Checking the byte count and the flush makes a short write during setup fail here, not later
    // in the checks on old contents.
    ASSERT_EQ(file.write(bytes), bytes.size());
    ASSERT_TRUE(file.flush());
  }
  QByteArray contents(const QString& name) const {
    QFile file(path(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }
  mode_t mode(const QString& name) const {
    struct stat info {};
    // Keeps only the permission bits; a failed stat gives 0, which never matches the expected
    // 0600.
    return stat(QFile::encodeName(path(name)).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
  }
  // Fills the file system up to the last byte, then frees `leave` bytes.
  void fill(qint64 leave) const {
    const int fd = open(QFile::encodeName(path("filler")).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    const QByteArray chunk(4096, 'f');
    qint64 size = 0;
    for (ssize_t n; (n = write(fd, chunk.constData(), chunk.size())) > 0;) size += n;
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(ftruncate(fd, std::max<qint64>(0, size - leave)), 0);
    close(fd);
  }
  void expectOldFilesKept() const {
    EXPECT_EQ(contents("kvconfig.ini"), kOldConfig);
    EXPECT_EQ(mode("kvconfig.ini"), 0600);
    EXPECT_EQ(contents("kvurls.ini"), oldUrls());
    // Hidden files are listed too, so a temporary file with a leading dot would also show up.
    QStringList left = QDir(folder_).entryList(QDir::Files | QDir::Hidden);
    left.removeAll("filler");
    EXPECT_EQ(left, (QStringList{"kvconfig.ini", "kvurls.ini"})) << "no temporary file is left behind";
  }
  // What the main window writes at exit, then what the options dialog writes.
  void expectConfigWritesFail() const {
    ProgramSettings config(folder_);
    // The && chain stops at the first setter that fails, so the whole is false as soon as one
    // write fails; errorString then names kvconfig.ini.
    EXPECT_FALSE(config.setVolume(40) && config.setVisu(2) && config.setPlayerPosition(1, 2) &&
                 config.setPlayChoice(0) && config.setUpdateId("0123456789abcdef") && config.setUpdateLastVGot("1.2"));
    EXPECT_TRUE(config.errorString().contains("kvconfig.ini")) << config.errorString().toStdString();
    OptionsSettings options;
    options.socksPassword = "neu";
    EXPECT_FALSE(config.setOptions(options));
    // A fresh read still sees Volume=80 from the old config.
    EXPECT_EQ(ProgramSettings(folder_).volume(), 80);
  }
  void expectUrlsWriteFails() const {
    StationUrls urls(folder_);
    EXPECT_FALSE(urls.setStreams("http://neu/", "http://neu/modem"));
    EXPECT_TRUE(urls.errorString().contains("kvurls.ini")) << urls.errorString().toStdString();
  }

  QTemporaryDir mountPoint_;
  QString folder_;
  bool mounted_ = false;
};

TEST_F(FullDiskTest, NoRoomLeftKeepsTheOldFiles) {
  fill(0);
  expectConfigWritesFail();
  expectUrlsWriteFails();
  expectOldFilesKept();

  // With room again the same writes go through.
  ASSERT_TRUE(QFile::remove(path("filler")));
  ProgramSettings config(folder_);
  ASSERT_TRUE(config.setVolume(40)) << config.errorString().toStdString();
  EXPECT_EQ(ProgramSettings(folder_).volume(), 40);
  // The password stored before survives the volume write, and the file keeps mode 0600.
  EXPECT_EQ(ProgramSettings(folder_).socksPassword(), "geheim");
  EXPECT_EQ(mode("kvconfig.ini"), 0600);
}

// The first pages of the new kvurls.ini fit, the rest does not.
TEST_F(FullDiskTest, RoomForPartOfTheFileKeepsTheOldFile) {
  fill(8192);
  expectUrlsWriteFails();
  expectOldFilesKept();
}

TEST_F(FullDiskTest, ReadOnlyFileSystemKeepsTheOldFiles) {
  // Remounting read-only keeps the files but refuses every write; TearDown still detaches this
  // mount.
  ASSERT_EQ(mount("tmpfs", QFile::encodeName(folder_).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0)
      << std::strerror(errno);
  expectConfigWritesFail();
  expectUrlsWriteFails();
  expectOldFilesKept();
}

}  // namespace

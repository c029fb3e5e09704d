/*
 * Gives the player tests a private program folder and sound-output file, a test radio station, an
 * automatic answerer for modal dialogs, and the fixture that builds and tears down the program's
 * windows. The folders are set up once, when the program starts, by a namespace-scope object,
 * before any test creates a window. Each PlayerTest owns a ModalAnswerer whose timer keeps firing
 * inside the nested event loop of a modal dialog. This lets tests click controls that open boxes
 * without blocking. SetUp deletes the settings files, tests write the files they need before
 * createForm, and TearDown destroys the windows.
 */
#include "PlayerFixture.h"

#include "ProgramFolder.h"
#include "StreamTypeDialog.h"
#include "TestAudio.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// This test program's own program folder and sound output file, so that
// test programs running side by side share neither.
const struct PrivateFolders {
  // Deletes the folder and everything in it when the object is destroyed at program exit.
  QTemporaryDir dir;
  PrivateFolders() {
    // Makes the home folder before its path is published, so it already exists when the program
    // looks there.
    QDir().mkpath(dir.filePath("home"));
    qputenv("DAVOZAZU_HOME", dir.filePath("home").toLocal8Bit());
    // SDL's disk audio driver writes its samples to this file, inside the temporary folder.
    qputenv("SDL_DISKAUDIOFILE", dir.filePath("output.raw").toLocal8Bit());
  }
} privateFolders;

}  // namespace

// Builds an endlessly looping ICY response that sends a one-second burst and then paces the rest
// at 16000 bytes per second (128000 / 8). A non-empty title adds a metadata block every 4096 audio
// bytes. For title "A" the block is "StreamTitle='A';StreamUrl='';" whatever offset is passed.
IcyResponse station(const std::string& head, const std::string& title) {
  IcyResponse response;
  response.head = head;
  response.audio = encodeTone("mp3", 440, 2);
  EXPECT_FALSE(response.audio.empty()) << "ffmpeg is needed to make the test stream";
  response.loop = true;
  response.bytesPerSecond = 128000 / 8;
  response.burst = response.bytesPerSecond;
  if (!title.empty()) {
    response.metaint = 4096;
    response.metadata = [title](uint64_t) { return "StreamTitle='" + title + "';StreamUrl='';"; };
  }
  return response;
}

// Polls every 10 ms. The timer also fires inside a modal dialog's own event loop, so it can answer
// a dialog that was opened from within a click.
ModalAnswerer::ModalAnswerer() {
  connect(&timer_, &QTimer::timeout, this, &ModalAnswerer::poll);
  timer_.start(10);
}

void ModalAnswerer::poll() {
  QWidget* modal = QApplication::activeModalWidget();
  // Message boxes are recorded and then closed with OK, so the code that raised them continues.
  if (auto* box = qobject_cast<QMessageBox*>(modal)) {
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    // The audio output lives as long as the process; every window after the
    // first one in a test program finds it initialised already.
    if (!(box->windowTitle() == "Error" && box->text() == "already initialized"))
      boxes.append({box->icon(), box->windowTitle(), box->text()});
    box->button(QMessageBox::Ok)->click();
  } else if (auto* select = qobject_cast<StreamTypeDialog*>(modal)) {
    ++selectShown;
    QPushButton* buttons[] = {select->dslButton, select->modemButton, select->noneButton};
    if (selectAnswer >= 1 && selectAnswer <= 3)
      buttons[selectAnswer - 1]->click();
    else
      select->reject();
  }
}

// Each test starts with none of the three settings files and writes only the ones it needs.
void PlayerTest::SetUp() {
  for (const char* name : {"kvconfig.ini", "kvurls.ini", "kvtitel.ini"})
    QFile::remove(QDir(folder()).absoluteFilePath(name));
}

// Destroys the windows left by a test, so the next test starts without them.
void PlayerTest::TearDown() { destroyForm(); }

QString PlayerTest::folder() { return ProgramFolder::path(); }

void PlayerTest::writeFile(const QString& name, const QByteArray& bytes) {
  QFile file(QDir(folder()).absoluteFilePath(name));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << name.toStdString();
  file.write(bytes);
}

QByteArray PlayerTest::readFile(const QString& name) {
  QFile file(QDir(folder()).absoluteFilePath(name));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns the main window through playerWindow, which building AppWindows is relied on to set.
PlayerWindow& PlayerTest::createForm() {
  program_ = std::make_unique<AppWindows>();
  return *playerWindow;
}

void PlayerTest::destroyForm() { program_.reset(); }

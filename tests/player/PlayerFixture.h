// What the player tests share: a clean program folder, a main window built
// the way the program builds it, and an answerer for the modal boxes and
// the stream-selection dialog that the window raises.
#pragma once

#include "AppWindows.h"
#include "IcyServer.h"
#include "PlayerWindow.h"
#include "Waiting.h"

#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// An endless station of a 440 Hz MP3 tone at 128 kbps with the given
// response head; a title makes it send metadata every 4096 bytes.
IcyResponse station(const std::string& head, const std::string& title = {});

// Answers every modal box while it is open and remembers what it said.
class ModalAnswerer : public QObject {
 public:
  struct Box {
    QMessageBox::Icon icon;
    QString caption;
    QString text;
  };

  ModalAnswerer();
  QList<Box> boxes;
  int selectAnswer = 0;  // the StreamTypeDialog button to press: 1, 2 or 3
  int selectShown = 0;

 private:
  void poll();
  QTimer timer_;
};

// Waits until the stream the user started has opened or failed (the
// window's event loop runs meanwhile: a failure's box is answered).
inline testing::AssertionResult openEnded(PlayerWindow& f) {
  if (waitUntil([&] { return !f.opening.running(); }, 60000)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "the stream is still being opened";
}

class PlayerTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  static QString folder();
  static void writeFile(const QString& name, const QByteArray& bytes);
  static QByteArray readFile(const QString& name);

  // The program's windows made as at start-up; returns the main window.
  PlayerWindow& createForm();
  // Destroys the windows as at exit (settings written).
  void destroyForm();

  ModalAnswerer answers_;
  std::unique_ptr<AppWindows> program_;
};

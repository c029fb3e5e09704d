// The real davozazu program on an Xvfb display with a scratch program
// folder, a loopback station and SDL's disk output, driven as a screen
// reader drives it: over the accessibility bus that atspi-run-test gives
// this test program.
#include "Bob.h"
#include "Config.h"
#include "IcyServer.h"
#include "InspircdServer.h"
#include "NgircdServer.h"
#include "PlayerFixture.h"
#include "RealProgram.h"
#include "SingleInstance.h"
#include "TestAudio.h"

#include <QFile>
#include <QProcess>
#include <QTest>
#include <cmath>
#include <csignal>

namespace {

// The labels of the main window in their order: time, status, progress.
const QString kStatus = "label:1";
const QString kProgress = "label:2";
// The text of a message box.
const QString kMessage = "label:0";

class EndToEndTest : public RealProgramTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(RealProgramTest::SetUp());
    server_.route("/dsl", station("ICY 200 OK\r\nicy-name:E2E\r\nicy-br:128\r\ncontent-type:audio/mpeg\r\n\r\n"));
    ASSERT_TRUE(server_.listen());
    write("kvurls.ini", "[Stream]\nDSL=" + QByteArray::fromStdString(server_.url("/dsl")) + "\nModem=\n");
    write("kvconfig.ini", "[Radio]\nname=E2E\n[Programm]\nStream_Auto_Play=0\nUpdateID=abc\n");
  }

  // Waits for the message box of process captioned caption, returns its
  // text and presses its OK button.
  testing::AssertionResult answerMessage(const QProcess& process, const QString& caption, QString* text) {
    if (auto shown = atspi("text", process, {caption, kMessage}, text); !shown) return shown;
    return atspi("press", process, {caption, "OK"});
  }

  QByteArray settings() const { return read("kvconfig.ini"); }

  void expectSettingsHold(const std::vector<const char*>& keys) const {
    const QByteArray written = settings();
    for (const char* key : keys) EXPECT_TRUE(written.contains(key)) << key << "\n" << written.constData();
  }

  IcyServer server_;
};

TEST_F(EndToEndTest, AutoplaysRefusesASecondCopyAndSavesOnSigterm) {
  Program first;
  start(first);
  ASSERT_TRUE(waitUntil([&] { return playsTheTone(audio(1)); }, kWaitMs));
  EXPECT_EQ(lockHolder(), first.processId());

  // A second copy shows its message and ends; the first one plays on.
  Program second;
  start(second);
  QString message;
  ASSERT_TRUE(answerMessage(second, "daVozazu", &message));
  EXPECT_EQ(message, SingleInstance::otherInstanceMessage());
  // It may have ended while the driver pressed OK: waitForFinished() would
  // call that a failure.
  ASSERT_TRUE(waitUntil([&] { return second.state() == QProcess::NotRunning; }, kWaitMs));
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(first.state(), QProcess::Running);

  first.terminate();
  ASSERT_TRUE(first.waitForFinished(kWaitMs));
  EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(first.exitCode(), 0);
  expectSettingsHold({"Volume=95", "Visu=2", "Pl_x=", "Pl_y=", "PlayKlick=-1", "UpdateID=abc", "UpdateLastVGot=?"});
}

TEST_F(EndToEndTest, AUserStopsAndRestartsTheStationInTheWindow) {
  Program player;
  start(player);
  ASSERT_TRUE(atspi("text", player, {"davozazu", kStatus, "abspielen"}));
  ASSERT_TRUE(atspi("text", player, {"davozazu", kProgress, R"(128 kbps - \(Visu #3\))"}));

  // "gestoppt" stands only until the next look at the stream.
  ASSERT_TRUE(atspi("press", player, {"davozazu", "Stopp - Verbindung unterbrechen", kStatus, "gestoppt", "bereit"}));
  ASSERT_TRUE(atspi("press", player, {"davozazu", "DSL-Stream abspielen", kStatus, "abspielen"}));
  EXPECT_TRUE(atspi("text", player, {"davozazu", kProgress, R"(128 kbps - \(Visu #3\))"}));

  player.terminate();
  ASSERT_TRUE(player.waitForFinished(kWaitMs));
  EXPECT_EQ(player.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(player.exitCode(), 0);
  expectSettingsHold({"Volume=95", "Visu=2", "Pl_x=", "Pl_y=", "PlayKlick=-1", "UpdateID=abc"});
}

TEST_F(EndToEndTest, ASecondCopyAsksTheFirstToShowItsWindow) {
  SingleInstance first(runtime());
  ASSERT_TRUE(first.tryFirst());
  EXPECT_FALSE(SingleInstance(runtime()).tryFirst());
  int showRequests = 0;
  QObject::connect(&first, &SingleInstance::showRequested, [&showRequests] { ++showRequests; });

  Program second;
  start(second);
  ASSERT_TRUE(atspi("wait-window", second, {"daVozazu"}))
      << "show requests " << showRequests << ", state " << second.state() << ", exit code " << second.exitCode();
  EXPECT_EQ(showRequests, 1);
  QString message;
  ASSERT_TRUE(answerMessage(second, "daVozazu", &message));
  ASSERT_TRUE(waitUntil([&] { return second.state() == QProcess::NotRunning; }, kWaitMs));
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(showRequests, 1);
}

TEST_F(EndToEndTest, ALockLeftByACrashDoesNotBlockTheNextStart) {
  Program crashed;
  start(crashed);
  ASSERT_TRUE(waitUntil([&] { return lockHolder() == crashed.processId(); }, kWaitMs)) << lockHolder();
  crashed.kill();
  ASSERT_TRUE(crashed.waitForFinished(kWaitMs));

  Program next;
  start(next);
  ASSERT_TRUE(waitUntil([&] { return lockHolder() == next.processId(); }, kWaitMs)) << lockHolder();
  ASSERT_TRUE(waitUntil([&] { return playsTheTone(audio(2)); }, kWaitMs));
  next.terminate();
  ASSERT_TRUE(next.waitForFinished(kWaitMs));
  EXPECT_EQ(next.exitCode(), 0);
}

TEST_F(EndToEndTest, AnOutputThatCannotOpenIsReportedAndThePlayerStillStarts) {
  write("kvconfig.ini", "[Programm]\nStream_Auto_Play=-1\n");
  Program player;
  start(player, {{"SDL_AUDIODRIVER", "no-such-driver"}});
  QString message;
  ASSERT_TRUE(answerMessage(player, "Error", &message))
      << "state " << player.state() << ", exit code " << player.exitCode();
  EXPECT_EQ(message, "can't find a free sound driver");
  ASSERT_TRUE(atspi("text", player, {"davozazu", kStatus, "bereit"}));
  player.terminate();
  ASSERT_TRUE(player.waitForFinished(kWaitMs));
  EXPECT_EQ(player.exitCode(), 0);
}

TEST_F(EndToEndTest, ASignalWhileAStartUpMessageIsOpenEndsTheProgramAndSavesTheSettings) {
  struct Case {
    const char* name;
    int signal;
    const char* audioDriver;
    const char* box;  // the caption of the message shown at start-up
  };
  const Case cases[] = {
      {"SIGTERM, no link file", SIGTERM, "disk", "daVozazu 1\\.1a"},
      {"SIGINT, no sound output", SIGINT, "no-such-driver", "Error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(home() + "/kvurls.ini");
    write("kvconfig.ini", "[Radio]\nname=E2E\n[Programm]\nStream_Auto_Play=0\nVisu=4\n");
    Program player;
    start(player, {{"SDL_AUDIODRIVER", c.audioDriver}});
    ASSERT_TRUE(atspi("wait-window", player, {c.box}))
        << "state " << player.state() << ", exit code " << player.exitCode();
    ::kill(pid_t(player.processId()), c.signal);
    ASSERT_TRUE(player.waitForFinished(kWaitMs)) << "the program waits for the message to be answered";
    EXPECT_EQ(player.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(player.exitCode(), 0);
    expectSettingsHold({"Volume=95", "Visu=4", "Pl_x=", "PlayKlick=-1", "UpdateLastVGot=?"});
  }
}

// The user opens the chat from the player, connects to the local ngircd
// and writes into the channel, also while a private message arrives; at
// the end the program leaves the channel with its farewell. A second client in the channel sees all of it. Ended
// by SIGTERM: the tray menu's "Beenden" is out of reach where Xvfb has no
// system tray.
TEST_F(EndToEndTest, AUserChatsInTheChannelAndTheEndPartsIt) {
  ircpeer::NgircdServer irc;
  ASSERT_TRUE(irc.start()) << irc.error().toStdString();
  ircpeer::Bob other(irc.portText());
  ASSERT_TRUE(other.enter("#e2e"));

  write("kvconfig.ini", "[Radio]\nname=E2E\nplayer-name=E2E-Player\n[Programm]\nStream_Auto_Play=0\n"
                        "[Chat]\nNick=carol\nChannel=#e2e\nServer=127.0.0.1\nPort=" +
                            irc.portText() + "\n");
  Program player;
  start(player);
  const QString chat = "Chat - E2E-Player";
  const QString view = "text:0";  // the menu "Chat" shares the view's name
  ASSERT_TRUE(atspi("press", player, {"davozazu", "Chat"}));
  ASSERT_TRUE(atspi("wait-window", player, {chat}));
  ASSERT_TRUE(atspi("press", player, {chat, "Verbinden"}));
  ASSERT_TRUE(other.saw("join carol"));
  // The names reply puts the focus into the input line; the keys go there.
  ASSERT_TRUE(atspi("text", player, {chat, view, ".*\\*\\*\\* #e2e: .*carol.*"}));
  const QString window = xWindow(chat);
  ASSERT_FALSE(window.isEmpty());
  xdotool({"windowfocus", "--sync", window});
  xdotool({"type", "--delay", "20", "hello from the player"});
  ASSERT_TRUE(atspi("text", player, {chat, "Eingabe", "hello from the player"}));
  xdotool({"key", "Return"});
  ASSERT_TRUE(other.saw("msg carol hello from the player"));
  EXPECT_TRUE(atspi("text", player, {chat, view, ".*carol > hello from the player"}));

  // A private message arrives while the user types: the query window shows
  // it, the keyboard stays in the chat's input line, and the rest of what
  // is typed goes to the channel, not privately to the sender.
  xdotool({"type", "--delay", "20", "hunter"});
  ASSERT_TRUE(atspi("text", player, {chat, "Eingabe", "hunter"}));
  other.engine.privMsg("carol", "psst");
  ASSERT_TRUE(atspi("text", player, {"Querys", "Query-Text", ".*bob > psst"}));
  EXPECT_EQ(xdotool({"getwindowfocus"}), window);
  xdotool({"type", "--delay", "20", "2"});
  ASSERT_TRUE(atspi("text", player, {chat, "Eingabe", "hunter2"}));
  xdotool({"key", "Return"});
  EXPECT_TRUE(other.saw("msg carol hunter2"));

  player.terminate();
  ASSERT_TRUE(player.waitForFinished(kWaitMs));
  EXPECT_EQ(player.exitCode(), 0);
  EXPECT_TRUE(other.saw("part carol #e2e -- daVozazu Chat System --"));
  expectSettingsHold({"Nick=carol", "Channel=#e2e"});
}

TEST_F(EndToEndTest, AUserSetsTheChatAccountInTheOptionsAndTheChatLogsIn) {
  ircpeer::InspircdServer irc(ircpeer::InspircdOptions{.services = true});
  ASSERT_TRUE(irc.start()) << irc.error().toStdString();
  ASSERT_TRUE(irc.registerAccount("radiofan", "s3cret")) << irc.servicesLog().toStdString();
  write("kvconfig.ini", "[Radio]\nname=E2E\nplayer-name=E2E-Player\n[Programm]\nStream_Auto_Play=0\n"
                        "[Chat]\nNick=dora\nChannel=#e2e\nServer=127.0.0.1\nPort=" +
                            irc.portText() + "\n");
  Program player;
  start(player);
  ASSERT_TRUE(atspi("press", player, {"davozazu", "Konfiguration / Einstellungen"}));
  ASSERT_TRUE(atspi("wait-window", player, {"Optionen"}));
  ASSERT_TRUE(atspi("press", player, {"Optionen", "IRC-Chat"}));
  ASSERT_TRUE(atspi("set-text", player, {"Optionen", "Anmeldung beim Chat-Server (SASL): Konto", "radiofan"}));
  ASSERT_TRUE(atspi("set-text", player, {"Optionen", "Anmeldung beim Chat-Server (SASL): Passwort", "s3cret"}));
  ASSERT_TRUE(atspi("press", player, {"Optionen", "OK"}));
  ASSERT_TRUE(waitUntil([&] { return settings().contains("SASL-Passwort=s3cret"); }, kWaitMs))
      << settings().constData();
  expectSettingsHold({"TLS=0\r\nSASL-Account=radiofan\r\nSASL-Passwort=s3cret"});

  const QString chat = "Chat - E2E-Player";
  ASSERT_TRUE(atspi("press", player, {"davozazu", "Chat"}));
  ASSERT_TRUE(atspi("wait-window", player, {chat}));
  ASSERT_TRUE(atspi("press", player, {chat, "Verbinden"}));
  EXPECT_TRUE(atspi("text", player,
                    {chat, "text:0", ".*\\*\\*\\* Beim Server angemeldet als radiofan.*\\*\\*\\* #e2e: @dora.*"}));
  EXPECT_TRUE(
      waitUntil([&] { return irc.servicesLog().contains("identified to account radiofan using SASL"); }, kWaitMs));

  player.terminate();
  ASSERT_TRUE(player.waitForFinished(kWaitMs));
  EXPECT_EQ(player.exitCode(), 0);
}

}  // namespace

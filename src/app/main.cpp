// Start of the player: the command line, one copy per user, the splash
// while the windows are made, the message loop, and the windows' shutdown
// at the end.
#include "AppWindows.h"
#include "CommandLine.h"
#include "ExitSignals.h"
#include "IniFile.h"
#include "MessageBox.h"
#include "PlayerWindow.h"
#include "ProgramFolder.h"
#include "SingleInstance.h"
#include "SplashWindow.h"
#include "Version.h"

#include <QApplication>
#include <QLabel>
#include <QSessionManager>
#include <cstdio>
#include <optional>

namespace {

// The skinned window places, shapes and moves itself, which Wayland does not
// allow: on a Wayland session it runs through XWayland unless the user chose
// a platform.
void preferX11OnWayland() {
  if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || qEnvironmentVariableIsEmpty("DISPLAY")) return;
  if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland")
    qputenv("QT_QPA_PLATFORM", "xcb");
}

// The spectrum and the ticker repaint the same small boxes many times a
// second. With shared-memory images Qt must wait for the X server to finish
// reading such an area before painting it again, a round trip per frame;
// plain image uploads of the few changed pixels need none.
void uploadImagesWithoutSharedMemory() {
  if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");
}

}  // namespace

int main(int argc, char** argv) {
  const CommandLine commandLine = parseCommandLine(argc, argv);
  switch (commandLine.action) {
    case CommandLine::Action::Help: std::fputs(usageText().c_str(), stdout); return 0;
    case CommandLine::Action::Version: std::fputs(versionText().c_str(), stdout); return 0;
    case CommandLine::Action::Refuse:
      std::fprintf(stderr, "davozazu: %s\n\n%s", commandLine.error.c_str(), usageText().c_str());
      return 2;
    case CommandLine::Action::Run: break;
  }
  preferX11OnWayland();
  if (x11DisplayMissing(commandLine.platform, commandLine.display)) {
    std::fputs(noDisplayText().c_str(), stderr);
    return 1;
  }
  uploadImagesWithoutSharedMemory();
  // The skinned window is scaled by whole factors only, so its pixels and
  // its shape stay sharp.
  QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
  QApplication app(argc, argv);
  SingleInstance instance;
  if (!instance.tryFirst()) {
    instance.askFirstToShow();
    showMessageBox(nullptr, QMessageBox::Information, QStringLiteral("daVozazu"),
                   SingleInstance::otherInstanceMessage());
    return 0;
  }
  // This is the one running copy: what a killed copy left of a settings
  // write can go.
  removeInterruptedWrites(ProgramFolder::path(), {QStringLiteral("kvconfig.ini"), QStringLiteral("kvurls.ini"),
                                                  QStringLiteral("kvtitel.ini")});
  // From here on SIGTERM, SIGINT and the end of the session end the player
  // as "Beenden" does, also while it is still starting: an open message box
  // is closed, and the settings are written.
  ExitSignals exitSignals;
  const auto endProgram = [] {
    endModalDialogs();
    if (playerWindow) playerWindow->endProgram(true);
  };
  QObject::connect(&exitSignals, &ExitSignals::received, endProgram);
  QObject::connect(&app, &QGuiApplication::commitDataRequest, [endProgram](QSessionManager&) { endProgram(); });

  QApplication::setApplicationName(QStringLiteral("da-Vozazu"));
  // Desktops match the windows and notifications to the menu entry.
  QGuiApplication::setDesktopFileName(QStringLiteral("davozazu"));
  QApplication::setQuitOnLastWindowClosed(false);
  Q_INIT_RESOURCE(player);  // linked from a static library
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/davozazu.png")));

  std::optional<AppWindows> forms;
  {
    SplashWindow splash;
    splash.textPanel->setText(splash.textPanel->text() + QStringLiteral(" " DAVOZAZU_VERSION "..."));
    splash.show();
    splash.repaint();
    splash.fadeIn();
    forms.emplace();
    splash.fadeOut();
  }
  if (programEnding()) {
    // Told to end while starting: the main window ends as "Beenden" ends it.
    playerWindow->endProgram(true);
    return 0;
  }
  playerWindow->showAtStartUp();
  QObject::connect(&instance, &SingleInstance::showRequested, playerWindow, &PlayerWindow::showPlayerWindow);
  return app.exec();
}

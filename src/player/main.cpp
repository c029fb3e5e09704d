// Start of the player: one copy per user, the splash while the windows are
// created, the message loop, and the main window's shutdown at the end.
#include "ExitSignals.h"
#include "SingleInstance.h"
#include "Unit1.h"
#include "f_select_.h"
#include "f_splash_.h"
#include "f_strminfo_.h"

#include <QApplication>
#include <QLabel>
#include <QSessionManager>

namespace {

// The skinned window places, shapes and moves itself, which Wayland does not
// allow: on a Wayland session it runs through XWayland unless the user chose
// a platform.
void preferX11OnWayland() {
  if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || qEnvironmentVariableIsEmpty("DISPLAY")) return;
  if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland")
    qputenv("QT_QPA_PLATFORM", "xcb");
}

}  // namespace

int main(int argc, char** argv) {
  preferX11OnWayland();
  // The skinned window is scaled by whole factors only, so its pixels and
  // its shape stay sharp.
  QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
  QApplication app(argc, argv);
  SingleInstance instance;
  if (!instance.TryFirst()) {
    instance.AskFirstToShow();
    ShowMessageBox(nullptr, QMessageBox::Information, QStringLiteral("daVozazu"),
                   SingleInstance::OtherInstanceMessage());
    return 0;
  }
  // From here on SIGTERM and SIGINT end the player as "Beenden" does, also
  // while it is still starting.
  ExitSignals exitSignals;
  bool exitRequested = false;
  QObject::connect(&exitSignals, &ExitSignals::Received, [&exitRequested] {
    exitRequested = true;
    if (Form1) Form1->EndProgram(true);
  });

  QApplication::setApplicationName(QStringLiteral("da-Vozazu"));
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/davozazu.png")));

  Tf_splash splash;
  splash.Panel1->setText(splash.Panel1->text() + QStringLiteral(" 1.1a..."));
  splash.show();
  splash.repaint();
  splash.FadeIn();

  auto* form = new TForm1;
  f_strminfo = new Tf_strminfo;
  f_select = new Tf_select;
  splash.FadeOut();
  form->ShowAtStartUp();

  QObject::connect(&instance, &SingleInstance::ShowRequested, form, &TForm1::Fensterzeigen1Click);
  QObject::connect(&app, &QGuiApplication::commitDataRequest, form, [form](QSessionManager&) { form->EndProgram(true); });

  const int result = exitRequested ? 0 : app.exec();
  delete f_select;
  f_select = nullptr;
  delete f_strminfo;
  f_strminfo = nullptr;
  delete form;
  return result;
}

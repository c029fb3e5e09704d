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

int main(int argc, char** argv) {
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
  // Unticked "Hauptfenster beim Start anzeigen" keeps the player in the tray;
  // without a tray it could not be reached, so it is shown.
  if (!form->isVisible() && (form->Zeige_Start || !form->HasTray)) form->show();

  QObject::connect(&instance, &SingleInstance::ShowRequested, form, &TForm1::Fensterzeigen1Click);
  ExitSignals exitSignals;
  QObject::connect(&exitSignals, &ExitSignals::Received, form, [form] { form->EndProgram(true); });
  QObject::connect(&app, &QGuiApplication::commitDataRequest, form, [form](QSessionManager&) { form->EndProgram(true); });

  const int result = app.exec();
  delete f_select;
  f_select = nullptr;
  delete f_strminfo;
  f_strminfo = nullptr;
  delete form;
  return result;
}

// Entry point of the player. Until the main window exists it shows which
// program folder and station it found.
#include "Config.h"
#include "DisplayText.h"
#include "ProgramFolder.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const KvConfig config(ProgramFolder::path());
  QMessageBox box(QMessageBox::Information, QStringLiteral("daVozazu"),
                  QStringLiteral("%1\n%2").arg(displayText(config.radioName()), ProgramFolder::path()));
  box.setTextFormat(Qt::PlainText);
  return box.exec() >= 0 ? 0 : 1;
}

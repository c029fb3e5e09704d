#include "StreamTypeDialog.h"

#include "WindowPlacement.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>

StreamTypeDialog::StreamTypeDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("f_select"));
  setWindowTitle(QStringLiteral("Stream-Auswahl"));
  setFixedSize(334, 92);
  setModal(true);
  setAutoFillBackground(true);
  QPalette cream = palette();
  cream.setColor(QPalette::Window, QColor(255, 251, 240));
  setPalette(cream);

  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setAccessibleName(QStringLiteral("Frage"));
  Image1->setGeometry(8, 6, 49, 49);
  Image1->setScaledContents(true);
  Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(49, 49));

  Label1 = new QLabel(this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(68, 6, 257, 49);
  Label1->setTextFormat(Qt::PlainText);
  Label1->setWordWrap(true);
  Label1->setFont(QFont(QStringLiteral("Verdana"), 8));
  Label1->setText(QStringLiteral("Welche Art von Internetverbindung benutzt du? Diese Einstellung kann "
                                 "nachträglich in den Optionen geändert werden."));

  const auto button = [this](QPushButton*& field, const char* name, const QString& caption, int left, int result) {
    field = new QPushButton(caption, this);
    field->setObjectName(QLatin1String(name));
    field->setGeometry(left, 62, 100, 23);
    field->setAutoDefault(false);
    connect(field, &QPushButton::clicked, this, [this, result] { done(result); });
  };
  button(dxButton1, "dxButton1", QStringLiteral("DSL"), 8, ResultDsl);
  button(dxButton2, "dxButton2", QStringLiteral("Modem-ISDN"), 117, ResultModem);
  button(dxButton3, "dxButton3", QStringLiteral("Keine"), 226, ResultNone);

  CentreOnScreen(this);
}

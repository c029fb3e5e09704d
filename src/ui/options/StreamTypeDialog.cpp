/*
 * Builds a fixed-size modal question with an icon, a wrapped text and three buttons, centred on
 * the screen. Each button ends exec() with its own Result value.
 */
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

  picture = new QLabel(this);
  picture->setObjectName(QStringLiteral("Image1"));
  picture->setAccessibleName(QStringLiteral("Frage"));
  picture->setGeometry(8, 6, 49, 49);
  picture->setScaledContents(true);
  picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(49, 49));

  questionLabel = new QLabel(this);
  questionLabel->setObjectName(QStringLiteral("Label1"));
  questionLabel->setGeometry(68, 6, 257, 49);
  questionLabel->setTextFormat(Qt::PlainText);
  questionLabel->setWordWrap(true);
  questionLabel->setFont(QFont(QStringLiteral("Verdana"), 8));
  questionLabel->setText(QStringLiteral("Welche Art von Internetverbindung benutzt du? Diese Einstellung kann "
                                        "nachträglich in den Optionen geändert werden."));

  // All buttons share one row at their given left edges, and a click calls done(result), so exec()
  // returns 1 for DSL, 2 for Modem-ISDN and 3 for Keine.
  const auto button = [this](QPushButton*& field, const char* name, const QString& caption, int left, int result) {
    field = new QPushButton(caption, this);
    field->setObjectName(QLatin1String(name));
    field->setGeometry(left, 62, 100, 23);
    // Without auto-default, a focused button does not become the default that Enter presses.
    field->setAutoDefault(false);
    connect(field, &QPushButton::clicked, this, [this, result] { done(result); });
  };
  button(dslButton, "dxButton1", QStringLiteral("DSL"), 8, ResultDsl);
  button(modemButton, "dxButton2", QStringLiteral("Modem-ISDN"), 117, ResultModem);
  button(noneButton, "dxButton3", QStringLiteral("Keine"), 226, ResultNone);

  centreOnScreen(this);
}

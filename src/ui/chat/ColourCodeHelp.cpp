/*
 * Shows the sixteen IRC colour numbers as a 2-by-8 grid of raised labels, each filled with its
 * colour from irc::ircColor and lettered in the complementary colour so the number stays readable;
 * panel() finds a label again by its object name.
 */
#include "ColourCodeHelp.h"

#include <QLabel>

#include "IrcFormatting.h"

ColourCodeHelp::ColourCodeHelp(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("f_irccodes"));
  setWindowTitle(QStringLiteral("IRC-Farbcodes"));
  setFixedSize(194, 49);
  for (int i = 1; i <= 16; ++i) {
    auto* panel = new QLabel(QString::number(i - 1), this);
    panel->setObjectName(QStringLiteral("Panel%1").arg(i));
    panel->setAccessibleName(panel->text());
    panel->setAlignment(Qt::AlignCenter);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    // Eight panels per row on a 24-pixel step; the 25-pixel panels overlap their neighbours by one
    // pixel so the raised frames share a border. Example: i = 10 is index 9, column 1, row 1,
    // placed at (24, 24).
    panel->setGeometry(((i - 1) % 8) * 24, ((i - 1) / 8) * 24, 25, 25);
    const QColor colour = irc::ircColor(i - 1);
    // The complement of grey is grey again: that one panel writes in black.
    const QColor text = i == 15 ? QColor(Qt::black)
                                : QColor(255 - colour.red(), 255 - colour.green(), 255 - colour.blue());
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::WindowText, text);
    panel->setPalette(palette);
  }
}

// Found by object name, so any number outside 1 to 16 (for example 0 or 17) gives a null pointer.
QLabel* ColourCodeHelp::panel(int number) const { return findChild<QLabel*>(QStringLiteral("Panel%1").arg(number)); }

void ColourCodeHelp::showAt(const QPoint& topLeft) {
  move(topLeft);
  show();
}

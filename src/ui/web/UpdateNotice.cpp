/*
 * Builds a fixed-size notice window, a read-only cream text area above a green button panel, and
 * immediately asks an update server over HTTP. setUp completes the user agent, creates an update
 * ID when none was given and, if a server is configured, starts the fetch. onFetchDone lets
 * evaluateUpdateAnswer choose between a message box, showing this window, or nothing. When the
 * program hides the window with the mute box ticked, the running version is recorded and both
 * values go out through updateValuesChanged.
 */
#include "UpdateNotice.h"

#include "DisplayText.h"
#include "MessageBox.h"
#include "UpdateCheck.h"
#include "Version.h"
#include "WindowPlacement.h"

#include <QCheckBox>
#include <QHideEvent>
#include <QPlainTextEdit>
#include <QPushButton>

UpdateNotice::UpdateNotice(const QByteArray& updateId, const QByteArray& updateLastVGot, QWidget* parent)
    : QWidget(parent, Qt::Tool), updateId(updateId), updateLastVGot(updateLastVGot) {
  setObjectName(QStringLiteral("f_update"));
  setWindowTitle(QStringLiteral("Update verfügbar!"));
  setFixedSize(289, 173);

  messageView = new QPlainTextEdit(this);
  messageView->setObjectName(QStringLiteral("Memo1"));
  messageView->setAccessibleName(windowTitle());
  // The text area takes the upper 120 pixels; the button panel fills the remaining 53 of the
  // 173-pixel height.
  messageView->setGeometry(0, 0, 289, 173 - 53);
  messageView->setReadOnly(true);
  QPalette cream = messageView->palette();
  cream.setColor(QPalette::Base, QColor(255, 251, 240));
  cream.setColor(QPalette::Text, Qt::black);
  messageView->setPalette(cream);
  QFont verdana(QStringLiteral("Verdana"));
  verdana.setBold(true);
  messageView->setFont(verdana);
  messageView->setPlainText(QStringLiteral("Eine neue Version des Players ist \n"
                                           "verfügbar!\n"
                                           "\n"
                                           "Schauen Sie auf der Homepage des \n"
                                           "Internetradios (Link im Info-Dialog), ob \n"
                                           "dieses schon eine \n"
                                           "aktualisierte Version zum Download \n"
                                           "bereitstellt!"));

  buttonPanel = new QWidget(this);
  buttonPanel->setObjectName(QStringLiteral("Panel1"));
  buttonPanel->setGeometry(0, 173 - 53, 289, 53);
  buttonPanel->setAutoFillBackground(true);
  QPalette green = buttonPanel->palette();
  green.setColor(QPalette::Window, QColor(214, 233, 214));  // 14084566
  buttonPanel->setPalette(green);
  okButton = new QPushButton(QStringLiteral("OK"), buttonPanel);
  okButton->setObjectName(QStringLiteral("dxButton1"));
  okButton->setGeometry(8, 6, 75, 21);
  aboutButton = new QPushButton(QStringLiteral("Info-Dialog"), buttonPanel);
  aboutButton->setObjectName(QStringLiteral("dxButton2"));
  aboutButton->setGeometry(206, 6, 75, 21);
  muteCheckBox = new QCheckBox(QStringLiteral("Dieses Fenster für dieses Update nicht mehr anzeigen"), buttonPanel);
  muteCheckBox->setObjectName(QStringLiteral("CheckBox1"));
  muteCheckBox->setGeometry(8, 32, 277, 17);
  // OK only hides the window; hiding goes through hideEvent and so through the mute check.
  connect(okButton, &QPushButton::clicked, this, &QWidget::hide);
  connect(aboutButton, &QPushButton::clicked, this, &UpdateNotice::aboutRequested);

  fetch = new HttpFetch(this);
  fetch->setObjectName(QStringLiteral("HttpFetch1"));
  fetch->acceptTypes = "*/*";
  fetch->agent = "daVozazu";
  fetch->binaryData = false;
  fetch->useCache = false;
  fetch->waitThread = false;
  fetch->onDoneString = [this](QObject* sender, const QByteArray& result) { onFetchDone(sender, result); };

  centreOnScreen(this);
  setUp();
}

void UpdateNotice::setUp() {
  fetch->agent += " " DAVOZAZU_VERSION;
  // A newly made ID reaches the main window only through updateValuesChanged, which is sent when
  // the notice is hidden with the box ticked.
  if (updateId.isEmpty()) updateId = makeUpdateId();
  const QByteArray server = updateServer();
  // A build without an update server asks nobody.
  if (server.isEmpty()) return;
  fetch->url = updateRequestUrl(server, updateId, DAVOZAZU_VERSION);
  fetch->getString();
}

void UpdateNotice::onFetchDone(QObject*, const QByteArray& result) {
  // Answers failing the status and content-type check are dropped without any message.
  if (!isUpdateServerAnswer(fetch->statusCode(), fetch->contentType(), result)) return;
  // The version the notice is muted for is passed in, so the evaluation can hold the notice back
  // for that version.
  switch (evaluateUpdateAnswer(result, updateLastVGot, DAVOZAZU_VERSION)) {
    case UpdateAnswer::Message:
      // The server's text goes through displayText into a plain-text box with no parent window.
      showMessageBox(nullptr, QMessageBox::Information, QStringLiteral("daVozazu " DAVOZAZU_VERSION),
                     displayText(result));
      break;
    case UpdateAnswer::Notice: show(); break;
    case UpdateAnswer::Nothing: break;
  }
}

void UpdateNotice::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Hides that come from the window system are spontaneous and ignored; only hides done by the
  // program can record the mute.
  if (!event->spontaneous()) onHidden();
}

void UpdateNotice::onHidden() {
  // Without the tick nothing is stored, so the notice can appear again for the same version.
  if (!muteCheckBox->isChecked()) return;
  updateLastVGot = DAVOZAZU_VERSION;
  emit updateValuesChanged(updateId, updateLastVGot);
}

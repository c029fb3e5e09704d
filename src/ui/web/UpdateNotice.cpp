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
    : QWidget(parent, Qt::Tool), UpdateID(updateId), UpdateLastVGot(updateLastVGot) {
  setObjectName(QStringLiteral("f_update"));
  setWindowTitle(QStringLiteral("Update verfügbar!"));
  setFixedSize(289, 173);

  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setAccessibleName(windowTitle());
  Memo1->setGeometry(0, 0, 289, 173 - 53);
  Memo1->setReadOnly(true);
  QPalette cream = Memo1->palette();
  cream.setColor(QPalette::Base, QColor(255, 251, 240));
  cream.setColor(QPalette::Text, Qt::black);
  Memo1->setPalette(cream);
  QFont verdana(QStringLiteral("Verdana"));
  verdana.setBold(true);
  Memo1->setFont(verdana);
  Memo1->setPlainText(QStringLiteral("Eine neue Version des Players ist \n"
                                     "verfügbar!\n"
                                     "\n"
                                     "Schauen Sie auf der Homepage des \n"
                                     "Internetradios (Link im Info-Dialog), ob \n"
                                     "dieses schon eine \n"
                                     "aktualisierte Version zum Download \n"
                                     "bereitstellt!"));

  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setGeometry(0, 173 - 53, 289, 53);
  Panel1->setAutoFillBackground(true);
  QPalette green = Panel1->palette();
  green.setColor(QPalette::Window, QColor(214, 233, 214));  // 14084566
  Panel1->setPalette(green);
  dxButton1 = new QPushButton(QStringLiteral("OK"), Panel1);
  dxButton1->setObjectName(QStringLiteral("dxButton1"));
  dxButton1->setGeometry(8, 6, 75, 21);
  dxButton2 = new QPushButton(QStringLiteral("Info-Dialog"), Panel1);
  dxButton2->setObjectName(QStringLiteral("dxButton2"));
  dxButton2->setGeometry(206, 6, 75, 21);
  CheckBox1 = new QCheckBox(QStringLiteral("Dieses Fenster für dieses Update nicht mehr anzeigen"), Panel1);
  CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
  CheckBox1->setGeometry(8, 32, 277, 17);
  connect(dxButton1, &QPushButton::clicked, this, &QWidget::hide);
  connect(dxButton2, &QPushButton::clicked, this, &UpdateNotice::AboutRequested);

  HttpFetch1 = new HttpFetch(this);
  HttpFetch1->setObjectName(QStringLiteral("HttpFetch1"));
  HttpFetch1->AcceptTypes = "*/*";
  HttpFetch1->Agent = "daVozazu";
  HttpFetch1->BinaryData = false;
  HttpFetch1->UseCache = false;
  HttpFetch1->WaitThread = false;
  HttpFetch1->OnDoneString = [this](QObject* Sender, const QByteArray& Result) {
    HttpFetch1DoneString(Sender, Result);
  };

  CentreOnScreen(this);
  FormCreate();
}

void UpdateNotice::FormCreate() {
  HttpFetch1->Agent += " " DAVOZAZU_VERSION;
  if (UpdateID.isEmpty()) UpdateID = MakeUpdateId();
  const QByteArray server = UpdateServer();
  // A build without an update server asks nobody.
  if (server.isEmpty()) return;
  HttpFetch1->URL = UpdateRequestUrl(server, UpdateID, DAVOZAZU_VERSION);
  HttpFetch1->GetString();
}

void UpdateNotice::HttpFetch1DoneString(QObject*, const QByteArray& Result) {
  if (!IsUpdateServerAnswer(HttpFetch1->StatusCode(), HttpFetch1->ContentType(), Result)) return;
  switch (EvaluateUpdateAnswer(Result, UpdateLastVGot, DAVOZAZU_VERSION)) {
    case UpdateAnswer::Message:
      ShowMessageBox(nullptr, QMessageBox::Information, QStringLiteral("daVozazu " DAVOZAZU_VERSION),
                     displayText(Result));
      break;
    case UpdateAnswer::Notice:
      show();
      break;
    case UpdateAnswer::Nothing:
      break;
  }
}

void UpdateNotice::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (!event->spontaneous()) FormHide();
}

void UpdateNotice::FormHide() {
  if (!CheckBox1->isChecked()) return;
  UpdateLastVGot = DAVOZAZU_VERSION;
  emit UpdateValuesChanged(UpdateID, UpdateLastVGot);
}

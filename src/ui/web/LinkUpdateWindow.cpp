#include "LinkUpdateWindow.h"

#include "Config.h"
#include "ProgramFolder.h"
#include "Version.h"
#include "WindowPlacement.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <cmath>

LinkUpdateWindow::LinkUpdateWindow(const QByteArray& updateUrl, bool updateAtStartup, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowStaysOnTopHint),
      UpdateUrl(updateUrl) {
  setObjectName(QStringLiteral("f_aktuelles_upd"));
  setWindowTitle(QStringLiteral("Links / Stream-Server - Update"));
  setFixedSize(513, 18);

  p_info = new QLabel(QStringLiteral(" bereit..."), this);
  p_info->setObjectName(QStringLiteral("p_info"));
  p_info->setTextFormat(Qt::PlainText);
  p_info->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  p_info->setFont(QFont(QStringLiteral("Verdana"), 8));
  p_info->installEventFilter(this);
  pb_1 = new QProgressBar(this);
  pb_1->setObjectName(QStringLiteral("pb_1"));
  pb_1->setAccessibleName(QStringLiteral("Fortschritt"));
  pb_1->setRange(0, 100);
  pb_1->setValue(0);
  pb_1->setTextVisible(false);
  pb_1->setFixedWidth(147);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(p_info, 1);
  layout->addWidget(pb_1);

  HttpFetch1 = new HttpFetch(this);
  HttpFetch1->setObjectName(QStringLiteral("HttpFetch1"));
  HttpFetch1->AcceptTypes = "*/*";
  HttpFetch1->Agent = "daVozazu";
  HttpFetch1->BinaryData = true;
  HttpFetch1->UseCache = false;
  HttpFetch1->WaitThread = false;
  HttpFetch1->OnProgress = [this](QObject* Sender, qint64 TotalSize, qint64 Readed) {
    HttpFetch1Progress(Sender, TotalSize, Readed);
  };
  HttpFetch1->OnDoneString = [this](QObject* Sender, const QByteArray& Result) {
    HttpFetch1DoneString(Sender, Result);
  };
  HttpFetch1->OnError = [this](QObject* Sender) { HttpFetch1Error(Sender); };

  CentreOnScreen(this);
  FormCreate(updateAtStartup);
}

void LinkUpdateWindow::FormCreate(bool updateAtStartup) {
  HttpFetch1->Agent += " " DAVOZAZU_VERSION;
  if (updateAtStartup) StartUpdate();
}

void LinkUpdateWindow::StartUpdate() {
  pb_1->setValue(0);
  p_info->setText(QStringLiteral(" baue Verbindung auf..."));
  HttpFetch1->URL = UpdateUrl;
  // Into memory first: the file is replaced only by a whole link file.
  HttpFetch1->GetString();
}

void LinkUpdateWindow::HttpFetch1Progress(QObject*, qint64 TotalSize, qint64 Readed) {
  const int percent = TotalSize > 0 ? int(std::lround(double(Readed) / double(TotalSize) * 100)) : 0;
  pb_1->setValue(std::clamp(percent, 0, 100));
  p_info->setText(QStringLiteral("Downloaden... || geladen: %1/%2 bytes").arg(Readed).arg(TotalSize));
  p_info->repaint();
  pb_1->repaint();
}

void LinkUpdateWindow::HttpFetch1DoneString(QObject* Sender, const QByteArray& Result) {
  // Whole (a download that broke off hands back what came) and a success.
  const long status = HttpFetch1->StatusCode();
  if (status < 200 || status > 299 || Result.size() != HttpFetch1->TotalSize() || !StationUrls::IsLinkFile(Result) ||
      !StationUrls(ProgramFolder::path()).file().restoreBytes(Result)) {
    HttpFetch1Error(Sender);
    return;
  }
  p_info->setText(QStringLiteral(" Fertig! || Links wurden geupdated!!"));
  emit LinksReplaced();
}

void LinkUpdateWindow::HttpFetch1Error(QObject*) {
  p_info->setText(QStringLiteral(" Ein Fehler ist beim Download aufgetreten!!"));
}

void LinkUpdateWindow::p_infoClick() { hide(); }

// The panel takes the press, so that the release (the click) comes to it.
bool LinkUpdateWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched != p_info) return QWidget::eventFilter(watched, event);
  const bool press = event->type() == QEvent::MouseButtonPress;
  const bool release = event->type() == QEvent::MouseButtonRelease;
  if ((!press && !release) || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
  if (release && p_info->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) p_infoClick();
  return true;
}

/*
 * Shows a one-row download window: a caption on the left and a percentage bar on the right. The
 * constructor wires an HTTP fetch's progress, done and error callbacks to member handlers, then
 * setUp completes the user agent and may start the download at once. Progress updates the bar and
 * caption. A finished download is checked before StationUrls writes it, and only a successful
 * write emits linksReplaced; every failure path only changes the caption. A left click on the
 * caption hides the window.
 */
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
      updateUrl_(updateUrl) {
  setObjectName(QStringLiteral("f_aktuelles_upd"));
  setWindowTitle(QStringLiteral("Links / Stream-Server - Update"));
  // 18 pixels high: a single row holding the caption and the 147-pixel bar with no margins or
  // spacing.
  setFixedSize(513, 18);

  infoLabel = new QLabel(QStringLiteral(" bereit..."), this);
  infoLabel->setObjectName(QStringLiteral("p_info"));
  infoLabel->setTextFormat(Qt::PlainText);
  infoLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  infoLabel->setFont(QFont(QStringLiteral("Verdana"), 8));
  // eventFilter turns a left click on the caption into onInfoClicked.
  infoLabel->installEventFilter(this);
  progressBar = new QProgressBar(this);
  progressBar->setObjectName(QStringLiteral("pb_1"));
  progressBar->setAccessibleName(QStringLiteral("Fortschritt"));
  progressBar->setRange(0, 100);
  progressBar->setValue(0);
  progressBar->setTextVisible(false);
  progressBar->setFixedWidth(147);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(infoLabel, 1);
  layout->addWidget(progressBar);

  fetch = new HttpFetch(this);
  fetch->setObjectName(QStringLiteral("HttpFetch1"));
  fetch->acceptTypes = "*/*";
  fetch->agent = "daVozazu";
  fetch->binaryData = true;
  fetch->useCache = false;
  fetch->waitThread = false;
  fetch->onProgress = [this](QObject* sender, qint64 totalSize, qint64 bytesRead) {
    onFetchProgress(sender, totalSize, bytesRead);
  };
  fetch->onDoneString = [this](QObject* sender, const QByteArray& result) { onFetchDone(sender, result); };
  fetch->onError = [this](QObject* sender) { onFetchFailed(sender); };

  centreOnScreen(this);
  setUp(updateAtStartup);
}

void LinkUpdateWindow::setUp(bool updateAtStartup) {
  // The agent becomes the bare name set in the constructor, a space and the version string.
  fetch->agent += " " DAVOZAZU_VERSION;
  if (updateAtStartup) startUpdate();
}

void LinkUpdateWindow::startUpdate() {
  progressBar->setValue(0);
  infoLabel->setText(QStringLiteral(" baue Verbindung auf..."));
  fetch->url = updateUrl_;
  // Into memory first: the file is replaced only by a whole link file.
  fetch->getString();
}

void LinkUpdateWindow::onFetchProgress(QObject*, qint64 totalSize, qint64 bytesRead) {
  // Percent is rounded from the byte counts, e.g. 512 of 2048 bytes gives 25; an unknown total (0
  // or less) shows 0, and clamp caps values above 100 when more arrives than announced.
  const int percent = totalSize > 0 ? int(std::lround(double(bytesRead) / double(totalSize) * 100)) : 0;
  progressBar->setValue(std::clamp(percent, 0, 100));
  infoLabel->setText(QStringLiteral("Downloaden... || geladen: %1/%2 bytes").arg(bytesRead).arg(totalSize));
  // repaint draws at once instead of scheduling a paint, so each progress step is shown as it
  // comes.
  infoLabel->repaint();
  progressBar->repaint();
}

void LinkUpdateWindow::onFetchDone(QObject* sender, const QByteArray& result) {
  // Whole (a download that broke off hands back what came) and a success.
  const long status = fetch->statusCode();
  // Checks run in order: a 2xx status, a size equal to the announced total (rejecting a cut-off
  // download), content recognised as a link file, and last the write itself; because || stops at
  // the first true, the file is written only when all earlier checks passed.
  if (status < 200 || status > 299 || result.size() != fetch->totalSize() || !StationUrls::isLinkFile(result) ||
      !StationUrls(ProgramFolder::path()).file().restoreBytes(result)) {
    onFetchFailed(sender);
    return;
  }
  infoLabel->setText(QStringLiteral(" Fertig! || Links wurden geupdated!!"));
  emit linksReplaced();
}

void LinkUpdateWindow::onFetchFailed(QObject*) {
  infoLabel->setText(QStringLiteral(" Ein Fehler ist beim Download aufgetreten!!"));
}

void LinkUpdateWindow::onInfoClicked() { hide(); }

// The panel takes the press, so that the release (the click) comes to it.
bool LinkUpdateWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched != infoLabel) return QWidget::eventFilter(watched, event);
  const bool press = event->type() == QEvent::MouseButtonPress;
  const bool release = event->type() == QEvent::MouseButtonRelease;
  // Other events and other buttons pass on to the label untouched.
  if ((!press && !release) || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
  // A release outside the label, after the pointer was dragged off, does not count as a click.
  if (release && infoLabel->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) onInfoClicked();
  // Both the left press and release are consumed, so the label itself never sees them.
  return true;
}

// UpdateNotice: the update notice. Its creation asks the update server whether
// a newer version exists; the answer "0" shows the window (unless muted for
// this version), a longer answer is a message of the server, shown as it
// is. Failures are not shown.
#pragma once

#include "HttpFetch.h"

#include <QByteArray>
#include <QWidget>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

class UpdateNotice : public QWidget {
  Q_OBJECT

 public:
  // Starts the check with the main window's [Programm] values; an empty
  // ID is made here.
  UpdateNotice(const QByteArray& updateId, const QByteArray& updateLastVGot, QWidget* parent = nullptr);

  QPlainTextEdit* Memo1;
  QWidget* Panel1;
  QPushButton* dxButton1;  // "OK"
  QPushButton* dxButton2;  // "Info-Dialog"
  QCheckBox* CheckBox1;
  HttpFetch* HttpFetch1;

  QByteArray UpdateID;
  QByteArray UpdateLastVGot;  // the version the notice is muted for

  void HttpFetch1DoneString(QObject* Sender, const QByteArray& Result);

 signals:
  // The values the main window keeps in kvconfig.ini changed.
  void UpdateValuesChanged(const QByteArray& UpdateID, const QByteArray& UpdateLastVGot);
  void AboutRequested();

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  void FormCreate();
  void FormHide();
};

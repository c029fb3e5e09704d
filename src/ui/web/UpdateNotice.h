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

  QPlainTextEdit* messageView;
  QWidget* buttonPanel;
  QPushButton* okButton;     // "OK"
  QPushButton* aboutButton;  // "Info-Dialog"
  QCheckBox* muteCheckBox;
  HttpFetch* fetch;

  QByteArray updateId;
  QByteArray updateLastVGot;  // the version the notice is muted for

  void onFetchDone(QObject* sender, const QByteArray& result);

 signals:
  // The values the main window keeps in kvconfig.ini changed.
  void updateValuesChanged(const QByteArray& updateId, const QByteArray& updateLastVGot);
  void aboutRequested();

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  void setUp();
  void onHidden();
};

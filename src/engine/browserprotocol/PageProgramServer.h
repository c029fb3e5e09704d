// The player's end of the socket to its page program: it lets in only the
// process it was told to expect, one connection at a time, and drops a
// connection that sends a line longer than browserLineLimit.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QPointer>

class QLocalSocket;
struct BrowserMessage;

class PageProgramServer : public QObject {
  Q_OBJECT

 public:
  explicit PageProgramServer(QObject* parent = nullptr);
  ~PageProgramServer() override;

  // Listens at path unless it listens already; false when it cannot.
  bool listen(const QString& path);
  QString fullServerName() const { return server_.fullServerName(); }
  // From now on only process pid may connect; the connection of an earlier
  // process and lines waiting for it are dropped.
  void admit(qint64 pid);
  bool isConnected() const;
  // Sends line to the admitted process; lines sent before it connected are
  // sent once it does.
  void send(const QByteArray& line);

 signals:
  void connected();
  void received(const BrowserMessage& message);

 private:
  void takeConnections();
  void readLines();
  void drop();

  QLocalServer server_;
  QPointer<QLocalSocket> peer_;
  qint64 admitted_ = 0;
  QByteArray waiting_;
};

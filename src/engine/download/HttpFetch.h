// HttpFetch: fetches one URL over HTTP or HTTPS on a worker thread of its
// own and hands the result back on the user-interface thread, as a file or
// as a string. Set the properties, assign the events wanted, then call
// GetFile or GetString; a start while a download runs is ignored.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class HttpFetchThread;

// The events; each is optional and runs on the user-interface thread.
using FetchNotifyHandler = std::function<void(QObject* Sender)>;
using ProgressHandler = std::function<void(QObject* Sender, qint64 TotalSize, qint64 Readed)>;
using DoneFileHandler = std::function<void(QObject* Sender, const QString& FileName, qint64 FileSize)>;
using DoneStringHandler = std::function<void(QObject* Sender, const QByteArray& Result)>;

class HttpFetch : public QObject {
  Q_OBJECT

 public:
  explicit HttpFetch(QObject* owner = nullptr);
  // Aborts a running download and waits for its thread, so that no thread
  // outlives the component; the events of that download are not raised.
  ~HttpFetch() override;
  HttpFetch(const HttpFetch&) = delete;
  HttpFetch& operator=(const HttpFetch&) = delete;

  QByteArray AcceptTypes = "*/*";
  QByteArray Agent = "daVozazu";  // empty: no user agent is sent
  bool BinaryData = false;        // true: an answer without a content length fails
  QByteArray URL;                 // "http://" or "https://", host, optional port, path
  bool UseCache = false;          // false: caches on the way are told not to answer
  QString FileName;               // target of GetFile
  QByteArray UserName;
  QByteArray Password;
  QByteArray PostQuery;  // not empty: a POST with this form-encoded body
  QByteArray Referer;
  bool WaitThread = false;  // true: GetFile and GetString return when the download has ended

  // After each block received; the worker waits until it has run. Sender
  // is the worker.
  ProgressHandler OnProgress;
  DoneFileHandler OnDoneFile;
  DoneStringHandler OnDoneString;
  FetchNotifyHandler OnError;  // any failure or abort

  void GetFile();
  void GetString();
  // Stops a running download; it ends with OnError.
  void Abort();

  bool Running() const { return worker_ != nullptr; }
  // The HTTP status, Content-Type and content length of the last download
  // that ended (0 and empty when no answer or no such header came);
  // OnDoneString may look at them.
  long StatusCode() const { return statusCode_; }
  QByteArray ContentType() const { return contentType_; }
  qint64 TotalSize() const { return totalSize_; }
  // Whether the last download that ended succeeded.
  bool Succeeded() const { return success_; }

 signals:
  // A download ended and its event has run; the component is idle again.
  void Ended();

 private:
  void Start(bool toFile);
  void RunProgress(HttpFetchThread* worker);
  void HandBack(HttpFetchThread* worker);

  std::unique_ptr<HttpFetchThread> worker_;
  bool success_ = false;
  long statusCode_ = 0;
  QByteArray contentType_;
  qint64 totalSize_ = 0;
};

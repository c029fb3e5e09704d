// HttpFetch: fetches one URL over HTTP or HTTPS on a worker thread of its
// own and hands the result back on the user-interface thread, as a file or
// as a string. Set the properties, assign the events wanted, then call
// getFile or getString; a start while a download runs is ignored.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class HttpFetchThread;

// The events; each is optional and runs on the user-interface thread.
using FetchNotifyHandler = std::function<void(QObject* sender)>;
using ProgressHandler = std::function<void(QObject* sender, qint64 totalSize, qint64 bytesRead)>;
using DoneFileHandler = std::function<void(QObject* sender, const QString& fileName, qint64 fileSize)>;
using DoneStringHandler = std::function<void(QObject* sender, const QByteArray& result)>;

class HttpFetch : public QObject {
  Q_OBJECT

 public:
  explicit HttpFetch(QObject* owner = nullptr);
  // Aborts a running download and waits for its thread, so that no thread
  // outlives the component; the events of that download are not raised.
  ~HttpFetch() override;
  HttpFetch(const HttpFetch&) = delete;
  HttpFetch& operator=(const HttpFetch&) = delete;

  QByteArray acceptTypes = "*/*";
  QByteArray agent = "daVozazu";  // empty: no user agent is sent
  bool binaryData = false;        // true: an answer without a content length fails
  QByteArray url;                 // "http://" or "https://", host, optional port, path
  bool useCache = false;          // false: caches on the way are told not to answer
  QString fileName;               // target of getFile
  QByteArray userName;
  QByteArray password;
  QByteArray postQuery;  // not empty: a POST with this form-encoded body
  QByteArray referer;
  bool waitThread = false;  // true: getFile and getString return when the download has ended

  // After each block received; the worker waits until it has run. Sender
  // is the worker.
  ProgressHandler onProgress;
  DoneFileHandler onDoneFile;
  DoneStringHandler onDoneString;
  FetchNotifyHandler onError;  // any failure or abort

  void getFile();
  void getString();
  // Stops a running download; it ends with onError.
  void abort();

  bool running() const { return worker_ != nullptr; }
  // The HTTP status, Content-Type and content length of the last download
  // that ended (0 and empty when no answer or no such header came);
  // onDoneString may look at them.
  long statusCode() const { return statusCode_; }
  QByteArray contentType() const { return contentType_; }
  qint64 totalSize() const { return totalSize_; }
  // Whether the last download that ended succeeded.
  bool succeeded() const { return success_; }

 signals:
  // A download ended and its event has run; the component is idle again.
  void ended();

 private:
  void start(bool toFile);
  void runProgress(HttpFetchThread* worker);
  void handBack(HttpFetchThread* worker);

  std::unique_ptr<HttpFetchThread> worker_;
  bool success_ = false;
  long statusCode_ = 0;
  QByteArray contentType_;
  qint64 totalSize_ = 0;
};

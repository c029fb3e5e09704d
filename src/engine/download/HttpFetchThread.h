// HttpFetchThread: one download of HttpFetch on a thread of its own. It
// works on copies of the component's properties; the component reads the
// results after the thread has ended.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <curl/curl.h>

#include <QSaveFile>

class HttpFetchThread : public QObject {
 public:
  struct Request {
    QByteArray acceptTypes;
    QByteArray agent;
    QByteArray url;
    QString fileName;
    QByteArray userName;
    QByteArray password;
    QByteArray postQuery;
    QByteArray referer;
    bool binaryData = false;
    bool useCache = false;
    bool toFile = false;
    bool withProgress = false;  // an onProgress handler is assigned
  };
  // Calls from the worker thread that must reach the user-interface
  // thread: a progress step (the worker then waits for progressHandled or
  // a stop) and the end of the download (the last thing the worker does).
  struct HandOff {
    std::function<void(HttpFetchThread*)> progress;
    std::function<void(HttpFetchThread*)> ended;
  };

  HttpFetchThread(Request request, HandOff handOff);
  // Stops the download and joins the thread.
  ~HttpFetchThread() override;

  void start();
  // Any thread: ask the download to stop; it then fails.
  void stop();
  bool stopRequested() const { return stop_; }
  // The user-interface thread ran the progress handler.
  void progressHandled();
  // Waits for the thread after it reported its end.
  void join();

  const Request& request() const { return request_; }

  // Results, complete when the end was reported; totalSize and Readed
  // also during a progress step.
  std::atomic<qint64> totalSize{0};  // the content length, 0 when none
  std::atomic<qint64> bytesRead{0};
  QByteArray result;       // download to string
  long statusCode = 0;     // of the final answer; 0 when none came
  QByteArray contentType;  // of the final answer, as sent
  // A download to a string is a short answer (the update check's); a
  // longer one fails rather than grow without bound. Files go to disk.
  static constexpr qint64 kMaxStringSize = 1 << 20;
  bool success = false;

 private:
  static size_t onHeader(char* data, size_t size, size_t count, void* self);
  static size_t onWrite(char* data, size_t size, size_t count, void* self);
  void execute();
  bool transfer();
  CURL* newTransfer(const std::string& url, curl_slist*& headers);
  bool beginBody();
  bool append(const char* data, size_t size);
  void progress();

  Request request_;
  HandOff handOff_;
  std::thread thread_;
  CURLM* multi_;
  std::atomic<bool> stop_{false};
  std::mutex progressMutex_;
  std::condition_variable progressDone_;
  bool progressPending_ = false;

  // Of the worker thread only.
  CURL* easy_ = nullptr;
  std::optional<std::string> contentLength_;  // of the response being received
  bool bodyBegun_ = false;
  bool failed_ = false;  // a rule of the transfer failed; curl is told to stop
  std::unique_ptr<QSaveFile> file_;
};

// The address curl fetches for a URL as the program writes it: "http://"
// or "https://" (any case), or no scheme for plain HTTP; the host with an
// optional port; the path, "/" when there is none. Empty when there is no
// host.
std::string fetchAddress(const QByteArray& url);

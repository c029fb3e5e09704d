#include "HttpFetch.h"

#include "HttpFetchThread.h"

#include <QEventLoop>

HttpFetch::HttpFetch(QObject* owner) : QObject(owner) {}

HttpFetch::~HttpFetch() {
  // The worker's destructor stops and joins it; hand-backs still queued
  // for this component are dropped with it.
  worker_.reset();
}

void HttpFetch::getFile() { start(true); }

void HttpFetch::getString() { start(false); }

void HttpFetch::abort() {
  if (worker_) {
    worker_->stop();
    success_ = false;
  }
}

void HttpFetch::start(bool toFile) {
  if (worker_) return;
  HttpFetchThread::Request request{acceptTypes, agent,   url,        fileName, userName, password,
                                   postQuery,   referer, binaryData, useCache, toFile,   bool(onProgress)};
  // The worker reaches this thread through queued calls to the component:
  // calls still queued when the component goes are dropped with it.
  HttpFetchThread::HandOff handOff{[this](HttpFetchThread* worker) {
                                     QMetaObject::invokeMethod(
                                         this, [this, worker] { runProgress(worker); }, Qt::QueuedConnection);
                                   },
                                   [this](HttpFetchThread* worker) {
                                     QMetaObject::invokeMethod(
                                         this, [this, worker] { handBack(worker); }, Qt::QueuedConnection);
                                   }};
  worker_ = std::make_unique<HttpFetchThread>(std::move(request), std::move(handOff));
  worker_->start();
  if (!waitThread) return;
  // Events are dispatched while waiting, so progress and the end come
  // through; the loop sleeps until they do.
  QEventLoop wait;
  connect(this, &HttpFetch::ended, &wait, &QEventLoop::quit);
  if (worker_) wait.exec();
}

void HttpFetch::runProgress(HttpFetchThread* worker) {
  // A progress step queued before an abort reaches here after the worker
  // stopped waiting for it; it is not shown. (A worker's steps are queued
  // before its end, so it is still alive here.)
  if (!worker->stopRequested() && onProgress) onProgress(worker, worker->totalSize, worker->bytesRead);
  worker->progressHandled();
}

void HttpFetch::handBack(HttpFetchThread* worker) {
  if (worker != worker_.get()) return;
  worker->join();
  const std::unique_ptr<HttpFetchThread> done = std::move(worker_);
  success_ = done->success && !done->stopRequested();
  statusCode_ = done->statusCode;
  contentType_ = done->contentType;
  totalSize_ = done->totalSize;
  if (success_ && done->request().toFile) {
    if (onDoneFile) onDoneFile(this, done->request().fileName, done->totalSize);
  } else if (success_) {
    if (onDoneString) onDoneString(this, done->result);
  } else if (onError) {
    onError(this);
  }
  emit ended();
}

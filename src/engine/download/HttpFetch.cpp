#include "HttpFetch.h"

#include "HttpFetchThread.h"

#include <QEventLoop>

HttpFetch::HttpFetch(QObject* owner) : QObject(owner) {}

HttpFetch::~HttpFetch() {
  // The worker's destructor stops and joins it; hand-backs still queued
  // for this component are dropped with it.
  worker_.reset();
}

void HttpFetch::GetFile() { Start(true); }

void HttpFetch::GetString() { Start(false); }

void HttpFetch::Abort() {
  if (worker_) {
    worker_->Stop();
    success_ = false;
  }
}

void HttpFetch::Start(bool toFile) {
  if (worker_) return;
  HttpFetchThread::Request request{AcceptTypes, Agent,   URL,        FileName, UserName,      Password,
                                    PostQuery,   Referer, BinaryData, UseCache, toFile, bool(OnProgress)};
  // The worker reaches this thread through queued calls to the component:
  // calls still queued when the component goes are dropped with it.
  HttpFetchThread::HandOff handOff{
      [this](HttpFetchThread* worker) {
        QMetaObject::invokeMethod(this, [this, worker] { RunProgress(worker); }, Qt::QueuedConnection);
      },
      [this](HttpFetchThread* worker) {
        QMetaObject::invokeMethod(this, [this, worker] { HandBack(worker); }, Qt::QueuedConnection);
      }};
  worker_ = std::make_unique<HttpFetchThread>(std::move(request), std::move(handOff));
  worker_->Start();
  if (!WaitThread) return;
  // Events are dispatched while waiting, so progress and the end come
  // through; the loop sleeps until they do.
  QEventLoop wait;
  connect(this, &HttpFetch::Ended, &wait, &QEventLoop::quit);
  if (worker_) wait.exec();
}

void HttpFetch::RunProgress(HttpFetchThread* worker) {
  // A progress step queued before an abort reaches here after the worker
  // stopped waiting for it; it is not shown. (A worker's steps are queued
  // before its end, so it is still alive here.)
  if (!worker->StopRequested() && OnProgress)
    OnProgress(worker, worker->TotalSize, worker->Readed);
  worker->ProgressHandled();
}

void HttpFetch::HandBack(HttpFetchThread* worker) {
  if (worker != worker_.get()) return;
  worker->Join();
  const std::unique_ptr<HttpFetchThread> ended = std::move(worker_);
  success_ = ended->Success && !ended->StopRequested();
  statusCode_ = ended->StatusCode;
  contentType_ = ended->ContentType;
  totalSize_ = ended->TotalSize;
  if (success_ && ended->request().ToFile) {
    if (OnDoneFile) OnDoneFile(this, ended->request().FileName, ended->TotalSize);
  } else if (success_) {
    if (OnDoneString) OnDoneString(this, ended->Result);
  } else if (OnError) {
    OnError(this);
  }
  emit Ended();
}

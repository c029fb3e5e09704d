// The network side of a stream: one HTTP/HTTPS (or ICY) transfer through a
// curl multi handle, driven by the thread that reads from it. The body is
// split into audio bytes and metadata as it arrives; the header lines and
// the last metadata block are kept for the tag calls.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "IcyDemux.h"
#include "StreamSource.h"

class HttpSource : public StreamSource {
 public:
  // Limits of the transfer, shortened by the tests.
  struct Limits {
    std::chrono::milliseconds connectTimeout{10000};
    std::chrono::milliseconds silenceTimeout{15000};  // no data while we wait for it
    size_t maxHeaderBytes = 64 * 1024;
  };

  HttpSource(const std::string& url, bool requestMetadata, Limits limits);
  ~HttpSource();
  HttpSource(const HttpSource&) = delete;
  HttpSource& operator=(const HttpSource&) = delete;

  // Drives the transfer while no body bytes are buffered.
  size_t read(uint8_t* buffer, size_t size) override;
  bool buffered() const override { return pendingPos_ < pending_.size(); }
  bool waitForBody() override;
  void abort() override;
  // AUDIO_OK also when the server closed the body normally.
  int error() const override { return error_; }
  bool aborted() const { return aborted_; }
  Tags tags() const override;

 private:
  static size_t onHeader(char* data, size_t size, size_t count, void* self);
  static size_t onWrite(char* data, size_t size, size_t count, void* self);
  size_t header(const char* data, size_t size);
  size_t write(const char* data, size_t size);
  void startBody();
  void drive();
  void finish(int code);

  Limits limits_;
  CURL* easy_ = nullptr;
  CURLM* multi_ = nullptr;
  curl_slist* requestHeaders_ = nullptr;
  std::atomic<bool> aborted_{false};
  bool done_ = false;
  bool paused_ = false;
  bool bodyStarted_ = false;
  bool headerTooLarge_ = false;
  bool headerComplete_ = false;  // the blank line after the headers came
  int error_ = 0;
  std::chrono::steady_clock::time_point lastData_;

  size_t headerBytes_ = 0;
  std::vector<std::string> headerLines_;  // of the response being received
  IcyDemux demux_;
  std::string pending_;  // audio bytes not yet read
  size_t pendingPos_ = 0;

  mutable std::mutex tagsMutex_;
  Tags tags_;
};

// Send buffering of the socket: a list of fixed-size blocks, so that a slow
// peer only grows the list and the backlog is never copied as a whole.
#pragma once

#include <deque>
#include <memory>
#include <vector>

class SendBlock {
 public:
  static constexpr int DefaultSize = 1514;  // for a requested size of 0 or less

  explicit SendBlock(int bufSize);

  // Appends as much of Data as fits; returns the number of bytes taken.
  int write(const char* data, int len);
  // The bytes written but not yet read.
  const char* peek() const { return buf_.data() + rdCount_; }
  int unread() const { return wrCount_ - rdCount_; }
  // Marks Len bytes as read (sent).
  void remove(int len);
  void reset() { wrCount_ = rdCount_ = 0; }
  int size() const { return static_cast<int>(buf_.size()); }
  int free() const { return size() - wrCount_; }

 private:
  std::vector<char> buf_;
  int wrCount_ = 0;
  int rdCount_ = 0;
};

class SendBuffer {
 public:
  explicit SendBuffer(int blockSize) : blockSize_(blockSize) {}

  // Appends the bytes to the last block, spilling into new blocks.
  void write(const char* data, int len);
  // The first block holding unsent bytes, or nullptr when all is sent.
  SendBlock* first();
  // Marks Len bytes of the first block as sent; a block sent completely is
  // dropped unless it is the only one, which is reset instead.
  void remove(int len);
  void clear();
  bool empty() const;
  long long unsent() const;
  int blockCount() const { return static_cast<int>(blocks_.size()); }

 private:
  int blockSize_;
  std::deque<std::unique_ptr<SendBlock>> blocks_;
};

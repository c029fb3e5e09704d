/*
 * Holds outgoing bytes in a deque of fixed-size blocks. write fills the last block and appends a
 * fresh one whenever it is full. The sender takes first(), sends from its peek() and reports the
 * sent count through remove, which retires the front block once it is drained.
 */
#include "SendBuffer.h"

#include <algorithm>
#include <cstring>

SendBlock::SendBlock(int bufSize) : buf_(bufSize > 0 ? bufSize : DefaultSize) {}

int SendBlock::write(const char* data, int len) {
  // A negative len gives n below zero, so nothing is copied and 0 is returned.
  const int n = std::min(len, free());
  if (n > 0) {
    std::memcpy(buf_.data() + wrCount_, data, n);
    wrCount_ += n;
  }
  return std::max(n, 0);
}

void SendBlock::remove(int len) { rdCount_ = std::min(rdCount_ + std::max(len, 0), wrCount_); }

void SendBuffer::write(const char* data, int len) {
  while (len > 0) {
    if (blocks_.empty() || blocks_.back()->free() == 0) blocks_.push_back(std::make_unique<SendBlock>(blockSize_));
    const int n = blocks_.back()->write(data, len);
    data += n;
    len -= n;
  }
}

SendBlock* SendBuffer::first() {
  if (blocks_.empty() || blocks_.front()->unread() == 0) return nullptr;
  return blocks_.front().get();
}

void SendBuffer::remove(int len) {
  if (blocks_.empty()) return;
  SendBlock& first = *blocks_.front();
  first.remove(len);
  if (first.unread() > 0) return;
  // The sole block is reset rather than freed, so an idle buffer keeps one block and empty() still
  // reports true.
  if (blocks_.size() > 1)
    blocks_.pop_front();
  else
    first.reset();
}

void SendBuffer::clear() { blocks_.clear(); }

bool SendBuffer::empty() const { return blocks_.empty() || (blocks_.size() == 1 && blocks_.front()->unread() == 0); }

long long SendBuffer::unsent() const {
  long long n = 0;
  for (const auto& b : blocks_) n += b->unread();
  return n;
}

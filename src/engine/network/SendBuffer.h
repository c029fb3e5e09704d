// Send buffering of the socket: a list of fixed-size blocks, so that a slow
// peer only grows the list and the backlog is never copied as a whole.
#pragma once

#include <deque>
#include <memory>
#include <vector>

class SendBlock {
 public:
  static constexpr int DefaultSize = 1514;  // for a requested size of 0 or less

  explicit SendBlock(int BufSize);

  // Appends as much of Data as fits; returns the number of bytes taken.
  int Write(const char* Data, int Len);
  // The bytes written but not yet read.
  const char* Peek() const { return Buf.data() + RdCount; }
  int Unread() const { return WrCount - RdCount; }
  // Marks Len bytes as read (sent).
  void Remove(int Len);
  void Reset() { WrCount = RdCount = 0; }
  int Size() const { return static_cast<int>(Buf.size()); }
  int Free() const { return Size() - WrCount; }

 private:
  std::vector<char> Buf;
  int WrCount = 0;
  int RdCount = 0;
};

class SendBuffer {
 public:
  explicit SendBuffer(int BlockSize) : BlockSize(BlockSize) {}

  // Appends the bytes to the last block, spilling into new blocks.
  void Write(const char* Data, int Len);
  // The first block holding unsent bytes, or nullptr when all is sent.
  SendBlock* First();
  // Marks Len bytes of the first block as sent; a block sent completely is
  // dropped unless it is the only one, which is reset instead.
  void Remove(int Len);
  void Clear();
  bool Empty() const;
  long long Unsent() const;
  int BlockCount() const { return static_cast<int>(Blocks.size()); }

 private:
  int BlockSize;
  std::deque<std::unique_ptr<SendBlock>> Blocks;
};

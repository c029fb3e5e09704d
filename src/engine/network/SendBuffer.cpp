#include "SendBuffer.h"

#include <algorithm>
#include <cstring>

SendBlock::SendBlock(int BufSize) : Buf(BufSize > 0 ? BufSize : DefaultSize) {}

int SendBlock::Write(const char* Data, int Len) {
  const int n = std::min(Len, Free());
  if (n > 0) {
    std::memcpy(Buf.data() + WrCount, Data, n);
    WrCount += n;
  }
  return std::max(n, 0);
}

void SendBlock::Remove(int Len) {
  RdCount = std::min(RdCount + std::max(Len, 0), WrCount);
}

void SendBuffer::Write(const char* Data, int Len) {
  while (Len > 0) {
    if (Blocks.empty() || Blocks.back()->Free() == 0)
      Blocks.push_back(std::make_unique<SendBlock>(BlockSize));
    const int n = Blocks.back()->Write(Data, Len);
    Data += n;
    Len -= n;
  }
}

SendBlock* SendBuffer::First() {
  if (Blocks.empty() || Blocks.front()->Unread() == 0) return nullptr;
  return Blocks.front().get();
}

void SendBuffer::Remove(int Len) {
  if (Blocks.empty()) return;
  SendBlock& first = *Blocks.front();
  first.Remove(Len);
  if (first.Unread() > 0) return;
  if (Blocks.size() > 1)
    Blocks.pop_front();
  else
    first.Reset();
}

void SendBuffer::Clear() { Blocks.clear(); }

bool SendBuffer::Empty() const {
  return Blocks.empty() || (Blocks.size() == 1 && Blocks.front()->Unread() == 0);
}

long long SendBuffer::Unsent() const {
  long long n = 0;
  for (const auto& b : Blocks) n += b->Unread();
  return n;
}

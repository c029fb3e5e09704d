// Single-producer, single-consumer ring of 16-bit samples between the
// decoder thread and the audio callback; neither side ever blocks or locks.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>

class SampleRing {
 public:
  // capacity is rounded up to a power of two.
  explicit SampleRing(size_t capacity) {
    size_t size = 1;
    while (size < capacity) size <<= 1;
    mask_ = size - 1;
    data_ = std::make_unique<int16_t[]>(size);
  }

  size_t capacity() const { return mask_ + 1; }
  size_t available() const { return write_.load(std::memory_order_acquire) - read_.load(std::memory_order_acquire); }

  // Producer: stores up to count samples, returns how many.
  size_t write(const int16_t* samples, size_t count) {
    size_t w = write_.load(std::memory_order_relaxed);
    count = std::min(count, capacity() - (w - read_.load(std::memory_order_acquire)));
    copyIn(samples, count, w);
    write_.store(w + count, std::memory_order_release);
    return count;
  }

  // Consumer: takes up to count samples, returns how many.
  size_t read(int16_t* samples, size_t count) {
    size_t r = read_.load(std::memory_order_relaxed);
    count = std::min(count, write_.load(std::memory_order_acquire) - r);
    copyOut(samples, count, r);
    read_.store(r + count, std::memory_order_release);
    return count;
  }

  // Empties the ring; only while neither side is using it.
  void clear() { read_.store(write_.load()); }

 private:
  void copyIn(const int16_t* samples, size_t count, size_t position) {
    size_t start = position & mask_;
    size_t first = std::min(count, capacity() - start);
    std::memcpy(data_.get() + start, samples, first * sizeof(int16_t));
    std::memcpy(data_.get(), samples + first, (count - first) * sizeof(int16_t));
  }
  void copyOut(int16_t* samples, size_t count, size_t position) const {
    size_t start = position & mask_;
    size_t first = std::min(count, capacity() - start);
    std::memcpy(samples, data_.get() + start, first * sizeof(int16_t));
    std::memcpy(samples + first, data_.get(), (count - first) * sizeof(int16_t));
  }

  std::unique_ptr<int16_t[]> data_;
  size_t mask_;
  std::atomic<size_t> write_{0};
  std::atomic<size_t> read_{0};
};

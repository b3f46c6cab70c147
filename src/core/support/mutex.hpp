// An exclusive lock for std::lock_guard. On Windows it is a slim
// reader/writer lock, which cannot fail; std::mutex reports failures as
// std::system_error, whose runtime support adds about 10 KB to each program.
#pragma once

#ifndef _WIN32
#include <mutex>
#endif

namespace qw {

class Mutex {
 public:
  constexpr Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock();
  void unlock();

 private:
#ifdef _WIN32
  void* srw_ = nullptr;  // an SRWLOCK: one pointer, free while null
#else
  std::mutex lock_;
#endif
};

#ifndef _WIN32
inline void Mutex::lock() { lock_.lock(); }
inline void Mutex::unlock() { lock_.unlock(); }
#endif

}  // namespace qw

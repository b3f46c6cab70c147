// An exclusive lock for std::lock_guard. On Windows it is a slim
// reader/writer lock, which cannot fail; std::mutex reports failures as
// std::system_error, whose runtime support adds about 10 KB to each program.
// The host's twin (mutex_posix.cpp) is a std::mutex.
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

}  // namespace qw

#include "tray/base/off_request.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qw {
namespace {

TEST(OffRequest, Decision) {
  struct Row {
    OffSnapshot start, now;
    bool permitted;
  } rows[] = {
      {{4, false}, {4, false}, true},
      {{4, false}, {4, true}, false},   // in force now
      {{4, true}, {4, false}, false},   // lifted during the cycle
      {{4, false}, {5, false}, false},  // OFF and ON both during the cycle
      {{4, false}, {5, true}, false},
      {{4, true}, {4, true}, false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(on_write_permitted(row.start, row.now), row.permitted)
        << row.start.epoch << row.start.off_in_force << " " << row.now.epoch
        << row.now.off_in_force;
  }
}

// The state file as the two threads write it, in the order the writes land.
struct StateFile {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::string> writes;
  bool toggler_calls_begin = false;
  bool off_written = false;

  void write(const char* text) {
    std::lock_guard<std::mutex> hold(lock);
    writes.emplace_back(text);
  }
  void set(bool StateFile::*flag) {
    {
      std::lock_guard<std::mutex> hold(lock);
      this->*flag = true;
    }
    changed.notify_all();
  }
  // Waits for flag at most timeout; true when it was set.
  bool wait(bool StateFile::*flag, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> hold(lock);
    return changed.wait_for(hold, timeout, [&] { return this->*flag; });
  }
};

// The OFF request begins while a permitted "on" is being written: the checker
// holds still inside its write until the toggler has called
// begin_off_request and, if that call does not wait for the write, until the
// toggler has written "off". Only the gate's lock keeps the "off" behind the
// "on"; without it the late "on" lands last and undoes the request.
TEST(OffRequest, AnOffRequestThatBeginsDuringTheWriteLandsAfterIt) {
  OffRequestGate gate;
  StateFile file;
  std::thread toggler;
  const bool wrote = write_on_unless_off_requested(gate, off_snapshot(gate), [&] {
    toggler = std::thread([&] {
      file.set(&StateFile::toggler_calls_begin);
      begin_off_request(gate);
      file.write("off");
      file.set(&StateFile::off_written);
    });
    EXPECT_TRUE(file.wait(&StateFile::toggler_calls_begin, std::chrono::seconds(10)));
    // A begin that waits for this write cannot let "off" be written
    // meanwhile; one that does not wait returns within microseconds.
    file.wait(&StateFile::off_written, std::chrono::milliseconds(500));
    file.write("on");
  });
  toggler.join();
  EXPECT_TRUE(wrote);
  EXPECT_EQ(file.writes, (std::vector<std::string>{"on", "off"}));
}

// The other order: an OFF request under way before the write's turn comes
// keeps the "on" from being written at all, and so does every later cycle
// until the next ON request.
TEST(OffRequest, AnOnWriteAfterTheOffBeganIsNotMadeUntilTheNextOnRequest) {
  OffRequestGate gate;
  const OffSnapshot start = off_snapshot(gate);
  begin_off_request(gate);
  bool wrote = false;
  EXPECT_FALSE(write_on_unless_off_requested(gate, start, [&] { wrote = true; }));
  EXPECT_FALSE(write_on_unless_off_requested(gate, off_snapshot(gate), [&] { wrote = true; }));
  EXPECT_FALSE(wrote);
  begin_on_request(gate);
  EXPECT_FALSE(write_on_unless_off_requested(gate, start, [&] { wrote = true; }));
  EXPECT_FALSE(wrote);
  EXPECT_TRUE(write_on_unless_off_requested(gate, off_snapshot(gate), [&] { wrote = true; }));
  EXPECT_TRUE(wrote);
}

}  // namespace
}  // namespace qw

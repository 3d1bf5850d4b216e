// The record's wait for the lock, over a store whose lock another game holds for a while and
// whose every try may take long, on a clock that only the test moves. Run on every platform.
#include "winners/winners_record.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "support/failure_of.hpp"
#include "support/winners_lines.hpp"

namespace ruk::test {
namespace {

using namespace std::chrono_literals;

class VirtualWatch final : public KeyWatch {
 public:
  Duration now() override { return now_; }
  void takeInput() override {}
  void idleUntil(Duration deadline) override { now_ = std::max(now_, deadline); }
  void pass(Duration d) { now_ += d; }

 private:
  Duration now_{};
};

class MemoryBytes final : public ByteSource {
 public:
  explicit MemoryBytes(std::string bytes) : bytes_(std::move(bytes)) {}
  bool next(std::string& chunk) override {
    chunk = std::move(bytes_);
    bytes_.clear();
    return !chunk.empty();
  }

 private:
  std::string bytes_;
};

// The lock is another game's until `heldUntil`; a try takes `tryTakes` and answers for the
// lock as it was when the try began, as a question sent and answered late does.
class SlowLockStore final : public WinnersStore {
 public:
  SlowLockStore(VirtualWatch& watch, Duration heldUntil, Duration tryTakes)
      : watch_(watch), heldUntil_(heldUntil), tryTakes_(tryTakes) {}
  std::unique_ptr<ByteSource> open(const std::string&, KeyWatch&) override { return std::make_unique<MemoryBytes>(file); }
  std::unique_ptr<Lock> tryLock(const std::string&) override {
    const bool free = watch_.now() >= heldUntil_;
    watch_.pass(tryTakes_);
    return free ? std::make_unique<Lock>() : nullptr;
  }
  void replace(const std::string&, std::string_view bytes) override { file = bytes; }

  std::string file = lines(0, 10);

 private:
  VirtualWatch& watch_;
  Duration heldUntil_;
  Duration tryTakes_;
};

struct LockCase {
  const char* what;
  Duration heldUntil;
  Duration tryTakes;
  bool recorded;
  Duration endsBy;  // the record or its failure comes by then
};

TEST(RecordWinner, TheLockIsWaitedForTenSecondsAndATryAnsweredLateIsAskedAgain) {
  const LockCase cases[] = {
      {"held for a moment", 500ms, 0ms, true, 520ms},
      {"held past the patience", 1h, 0ms, false, 10s},
      // One try out for 11 s (its tab frozen meanwhile) while the holder let go at 2 s.
      {"a try answered past the patience, the lock free since", 2s, 11s, true, 22s},
      {"a try answered past the patience, the lock still held", 1h, 11s, false, 22s},
      {"tries of a second each, the lock free at 9.5 s", 9500ms, 1s, true, 12s},
  };
  for (const LockCase& c : cases) {
    SCOPED_TRACE(c.what);
    VirtualWatch watch;
    SlowLockStore store(watch, c.heldUntil, c.tryTakes);
    const std::string path = "ruk.vek";
    const WinnersFile file{store, path, watch};
    const std::string failure = failureOf([&] { recordWinner(file, "Pekka"); });
    EXPECT_EQ(failure, c.recorded ? "(no failure)" : "Permission denied");
    EXPECT_EQ(store.file, c.recorded ? "Pekka\r\n" + lines(0, 9) : lines(0, 10));
    EXPECT_LE(watch.now(), c.endsBy);
    if (!c.recorded) {
      EXPECT_GE(watch.now(), 10s) << "gave up before the patience was over";
    }
  }
}

}  // namespace
}  // namespace ruk::test

#include "support/fake_terminal.hpp"

#include <algorithm>
#include <utility>

namespace ruk::test {

Duration FakeTerminal::lastAt() const { return script_.empty() ? clock_.now() : std::max(clock_.now(), script_.back().at); }

void FakeTerminal::typeAt(Duration at, std::string bytes) { script_.push_back({at, std::move(bytes), nullptr}); }

void FakeTerminal::type(std::string bytes) { typeAt(lastAt(), std::move(bytes)); }

// The last time is asked anew for each key, so gaps add up: three keys 10 ms apart, scripted at
// time 0, arrive at 10, 20 and 30 ms.
void FakeTerminal::keys(const std::vector<std::string>& keys, Duration gap) {
  for (const auto& key : keys) typeAt(lastAt() + gap, key);
}

void FakeTerminal::at(Duration at, std::function<void()> check) { script_.push_back({at, "", std::move(check)}); }

void FakeTerminal::resize(int cols, int rows) {
  size_ = {cols, rows};
  redraw_ = true;
}

void FakeTerminal::write(std::string_view bytes) {
  output += bytes;
  ++writes;
  largestWrite = std::max(largestWrite, bytes.size());
}

bool FakeTerminal::takeRedrawRequest() { return std::exchange(redraw_, false); }

std::string FakeTerminal::read(std::optional<Duration> timeout) {
  ++reads;
  // The deadline is fixed when the wait begins; checks run on the way do not move it.
  const bool timed = timeout.has_value();
  const Duration deadline = clock_.now() + timeout.value_or(Duration::zero());
  for (;;) {
    if (!script_.empty() && script_.front().at <= clock_.now()) {
      Entry entry = std::move(script_.front());
      script_.pop_front();
      if (entry.check) {
        entry.check();
        // A stop asked for meanwhile cuts the wait short, as a signal does.
        if (stopRequested_) return "";
        continue;
      }
      frozenEmptyReads_ = 0;
      return entry.bytes;
    }
    if (script_.empty() && (!timeout || clock_.now() >= horizon)) throw ScriptEnded{};
    if (clock_.frozen) {
      // Far more than any wait on a still clock needs (a dissolve reads once per pass).
      constexpr long kMaxFrozenEmptyReads = 1'000'000;
      if (++frozenEmptyReads_ > kMaxFrozenEmptyReads) throw FrozenClockWait{};
      return "";
    }
    if (timed && clock_.now() >= deadline) return "";
    Duration until = timed ? deadline : script_.front().at;
    if (!script_.empty()) until = std::min(until, script_.front().at);
    if (until >= horizon) throw ScriptEnded{};
    clock_.advance(until - clock_.now());
    if (script_.empty() || script_.front().at > clock_.now()) return "";
  }
}

}  // namespace ruk::test

#include "console/console.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <thread>
#include <utility>

#include "base/cp437.hpp"
#include "base/hot_path.hpp"
#include "render/screen_placement.hpp"
#include "screen/color.hpp"

namespace ruk {

namespace {

constexpr double kPauseTickRate = 582.6;          // rest ticks per second
// The timer counts ticks of 65536/1193180 s and shows each tick's start in whole hundredths.
constexpr std::int64_t kTimerTickCycles = 65536;
constexpr std::int64_t kTimerCyclesPerSecond = 1193180;
// Lets keys that were on their way when a failure came arrive, so the flush drops them.
constexpr Duration kReportSettle = std::chrono::milliseconds(200);
// The failure report's words and the break's, as the screen shows them.
constexpr Cp437Text kReportIn = " in ";
constexpr Cp437Text kReportModuleWord = "module ";
constexpr Cp437Text kReportModule = "RUK     ";
constexpr Cp437Text kReportAtAddress = " at address ";
constexpr Cp437Text kReportAddressColon = ":";
constexpr Cp437Text kBreak = "*Break*";
constexpr Cp437Text kHitAnyKey = "Hit any key to return to system";
// Bytes handed to the decoder at a time: it holds the keys of one slice until they are taken,
// so what it holds stays small whatever one read brings.
constexpr std::size_t kFeedSliceBytes = 256;

TerminalProfile withMode(ColorMode mode) {
  TerminalProfile profile;
  profile.colorMode = mode;
  return profile;
}

std::string hex4(unsigned value) {
  char buf[5];
  std::snprintf(buf, sizeof buf, "%04X", value & 0xFFFFu);
  return buf;
}

}  // namespace

int pauseTicks(int n) {
  const int u = 800 / n;
  return u + u / 2;
}

Duration pauseDuration(int n) {
  return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(pauseTicks(n) / kPauseTickRate));
}

float timerFromSeconds(double secondsSinceMidnight) {
  const auto ticks = static_cast<std::int64_t>(
      std::floor(secondsSinceMidnight * static_cast<double>(kTimerCyclesPerSecond) / kTimerTickCycles));
  const std::int64_t hundredths = ticks * kTimerTickCycles * 100 / kTimerCyclesPerSecond;
  return static_cast<float>(static_cast<double>(hundredths) / 100.0);
}

Console::Console(Terminal& terminal, Clock& clock, const TerminalProfile& profile)
    : terminal_(terminal), clock_(clock), profile_(profile), renderer_(profile), decoder_(profile.glyphs.charset) {
  decoder_.addKeys(profile.keys);
  renderer_.spillTo([this](std::string_view bytes) { sendAhead(bytes); });
}

Console::Console(Terminal& terminal, Clock& clock, ColorMode mode)
    : Console(terminal, clock, withMode(mode)) {}

BlinkPhase Console::steadyPhase() const { return finished_ ? BlinkPhase::ByTerminal : BlinkPhase::Shown; }

RUK_HOT BlinkPhase Console::blinkPhase() {
  if (finished_) return BlinkPhase::ByTerminal;
  if (!renderer_.showsBlink(screen_)) {
    blinkSince_.reset();
    return BlinkPhase::Shown;
  }
  // A screen that starts to blink shows its blinking cells first.
  if (!blinkSince_) blinkSince_ = clock_.now();
  if (stopping_) return BlinkPhase::Shown;
  return (clock_.now() - *blinkSince_) / kBlinkPhase % 2 == 0 ? BlinkPhase::Shown : BlinkPhase::Hidden;
}

std::optional<Duration> Console::wakeTimeout(std::optional<Duration> deadline, Duration now) const {
  if (!presses_.empty() && !pressesHeldSince_ && (!deadline || presses_.front().at < *deadline)) {
    deadline = presses_.front().at;
  }
  if (blinkSince_) {
    const Duration toggle = *blinkSince_ + ((now - *blinkSince_) / kBlinkPhase + 1) * kBlinkPhase;
    if (!deadline || toggle < *deadline) deadline = toggle;
  }
  if (!deadline) return std::nullopt;
  return std::max(Duration::zero(), *deadline - now);
}

void Console::forgetTerminal() {
  renderer_.invalidate();
  presented_.reset();
}

RUK_HOT void Console::takeWindowChange() {
  if (terminal_.takeRedrawRequest() || !windowSize_) {
    forgetTerminal();
    tooSmallShown_ = false;
    // Asked at start and after each resize or resume only: its answer changes with nothing else.
    windowSize_ = terminal_.size();
  }
  if (terminal_.takeCursorHidden()) renderer_.noteCursorHidden();
}

RUK_HOT void Console::present() {
  takeWindowChange();
  CursorState cursor{screen_.row(), std::min(screen_.col(), kCols), cursorVisible_};
  if (lineInput_) cursor.underlineColor = screen_.fg() & 15;
  // Nothing changed since the last present, and nothing blinks: not even the renderer need
  // look. A pass of an animation wakes for its rest and finds so.
  if (presented_ && !blinkSince_ && *presented_ == Presented{screen_.version(), cursor, steadyPhase()}) return;
  const TerminalSize size = *windowSize_;
  const bool row25Shows = showingRows_.shows(screen_, kRows);
  const std::optional<ScreenPlacement> placement = placeScreen(size, row25Shows);
  placement_ = placement;
  if (!placement) {
    // Keep the game's state and say so plainly; the full screen comes back once it fits.
    blinkSince_.reset();  // nothing of the game shows: nothing to wake for
    if (!tooSmallShown_) {
      const std::string request = enlargeRequest(size, row25Shows ? kRows : kWindowRows);
      sendKeepingWayOut("\x1b[0m\x1b[H\x1b[2J\x1b[?25l" + plainText(profile_.glyphs.charset, request));
      tooSmallShown_ = true;
      forgetTerminal();
      renderer_.noteCursorHidden();
    }
    return;
  }
  tooSmallShown_ = false;
  renderer_.setPlacement(*placement);
  const BlinkPhase phase = blinkPhase();
  const Presented now{screen_.version(), cursor, phase};
  if (presented_ == now) return;
  presented_ = now;
  if (CellScreen* cells = terminal_.cellScreen()) {
    cells->show(screen_, cursor, phase, *placement);
    return;
  }
  sendKeepingWayOut(renderer_.present(screen_, cursor, phase));
}

RUK_HOT void Console::sendKeepingWayOut(std::string_view bytes) {
  // What a way out must put back grows before the change goes out and shrinks after it, and
  // the cursor it parks moves down before and up after, so a signal in between never leaves
  // the game's cursor standing nor the shell's prompt on the screen.
  std::string look = renderer_.cursorStyle().restore();
  const ParkedCursor park = parkBelowShown();
  const bool lower = !park_ || std::pair(park.row, park.scroll) > std::pair(park_->row, park_->scroll);
  const bool grows = look.size() > cursorRestore_.size();
  if (lower || grows) setWayOut(lower ? std::optional(park) : park_, grows ? look : cursorRestore_);
  if (!bytes.empty()) terminal_.write(bytes);
  setWayOut(park, look);
}

void Console::sendAhead(std::string_view bytes) {
  const ParkedCursor park = parkBelowShown();
  if (!park_ || std::pair(park.row, park.scroll) > std::pair(park_->row, park_->scroll)) setWayOut(park, cursorRestore_);
  terminal_.write(bytes);
}

RUK_HOT void Console::setWayOut(std::optional<ParkedCursor> park, const std::string& cursorRestore) {
  if (park == park_ && cursorRestore == cursorRestore_) return;
  // It leaves the line-drawing set too: presents end in the ordinary set, but one cut short by
  // a signal may not.
  std::string& restore = restoreBytes_;
  restore.assign(profile_.glyphs.exit);
  if (park) {
    char row[8];
    const char* end = std::to_chars(row, row + sizeof row, park->row).ptr;
    restore.append("\x1b[").append(row, static_cast<std::size_t>(end - row)).append("H");
    // The new row scrolled in takes the terminal's own colours, as the prompt will.
    if (park->scroll) restore.append("\x1b[0m\n");
  }
  restore.append(cursorRestore);
  terminal_.setRestoreBytes(restore);
  park_ = park;
  cursorRestore_ = cursorRestore;
}

RUK_HOT bool Console::pump(std::optional<Duration> timeout) {
  const std::string bytes = early_.empty() ? terminal_.read(timeout) : std::exchange(early_, {});
  if (terminal_.takeStopRequest()) stop();
  // Each read is stamped when it returns: an Esc with nothing behind it for the timeout is the
  // Esc key, whether its silence passed during a rest, a dissolve or a wait for a key.
  const Duration stamp = clock_.now();
  quietSince_.reset();
  if (bytes.empty() && timeout && *timeout > Duration::zero()) quietSince_ = stamp;
  if (decoder_.pending() && pendingSince_ && stamp - *pendingSince_ >= kLoneEscTimeout) decoder_.expire();
  for (std::size_t at = 0; at < bytes.size(); at += kFeedSliceBytes) {
    decoder_.feed(std::string_view(bytes).substr(at, kFeedSliceBytes));
    takeDecodedKeys();
  }
  takeDecodedKeys();
  makeDuePresses(stamp);
  if (!decoder_.pending()) {
    pendingSince_.reset();
  } else if (!bytes.empty()) {
    // The timeout runs from the latest byte: a sequence may arrive in pieces.
    pendingSince_ = stamp;
  }
  return !bytes.empty();
}

RUK_HOT void Console::takeDecodedKeys() {
  // Break and suspend act at once, ahead of keys typed before them.
  Key key;
  std::optional<bool> hidden;
  while (decoder_.next(key)) {
    if (key.kind == Key::Kind::Break) {
      clearTypeAhead();
      throw BreakRequested{};
    }
    if (key.kind == Key::Kind::Suspend) {
      stop();
      continue;
    }
    // Keys typed while the request to enlarge stands are dropped, as during a report: the
    // player cannot see what they would do.
    if (!hidden) hidden = !fits();
    if (*hidden) continue;
    if (pressing() && !playerMay(key)) continue;
    if (typeAhead_.size() - pressesWaiting_ < kTypeAheadKeys) {
      typeAhead_.push_back({std::move(key)});
      continue;
    }
    // Full, as a keyboard buffer gets: the key is lost, and the player hears it once per
    // burst, not once per key.
    if (!fullBeeped_) beep();
    fullBeeped_ = true;
  }
}

void Console::stop() {
  if (terminal_.stops()) {
    stopping_ = true;
    present();
    stopping_ = false;
  }
  // The terminal's way out puts the cursor below the screen, which stays standing, so the
  // shell's job message comes after it.
  terminal_.suspend();
  forgetTerminal();
  tooSmallShown_ = false;
  present();
}

void Console::press(std::vector<Press> presses, std::vector<std::string> playerMay) {
  playerMay_ = std::move(playerMay);
  for (Press& p : presses) presses_.push_back(std::move(p));
  // What the player typed ahead was meant for the player's own screens.
  std::erase_if(typeAhead_, [&](const Typed& typed) { return !typed.pressed && !this->playerMay(typed.key); });
}

void Console::stopPresses() {
  presses_.clear();
  pressesHeldSince_.reset();
  std::erase_if(typeAhead_, [](const Typed& typed) { return typed.pressed; });
  pressesWaiting_ = 0;
  playerMay_.clear();
}

bool Console::playerMay(const Key& key) const {
  return key.kind == Key::Kind::Text && std::find(playerMay_.begin(), playerMay_.end(), key.text) != playerMay_.end();
}

RUK_HOT void Console::makeDuePresses(Duration now) {
  if (presses_.empty()) return;
  if (!fits()) {
    if (!pressesHeldSince_) pressesHeldSince_ = now;
    return;
  }
  if (pressesHeldSince_) {
    // The pace goes on from where the request to enlarge stopped it.
    for (Press& p : presses_) p.at += now - *pressesHeldSince_;
    pressesHeldSince_.reset();
  }
  while (!presses_.empty() && presses_.front().at <= now) {
    typeAhead_.push_back({Key{Key::Kind::Text, std::move(presses_.front().key)}, true});
    presses_.pop_front();
    ++pressesWaiting_;
  }
}

void Console::clearTypeAhead() {
  typeAhead_.clear();
  pressesWaiting_ = 0;
  fullBeeped_ = false;
}

bool Console::nextKey(Key& key) {
  if (typeAhead_.empty()) return false;
  Typed typed = std::move(typeAhead_.front());
  typeAhead_.pop_front();
  key = std::move(typed.key);
  if (typed.pressed && --pressesWaiting_ == 0 && presses_.empty()) playerMay_.clear();
  // The game has caught up with the burst: the next overflow is a new one.
  if (typeAhead_.empty()) fullBeeped_ = false;
  return true;
}

bool Console::justHeardNothing() {
  return quietSince_ && !decoder_.pending() && clock_.now() - *quietSince_ < kFreshQuiet;
}

RUK_HOT std::string Console::readKey() {
  // A wait that has just timed out has just looked: a key typed since waits for the next look.
  if (!justHeardNothing()) pump(Duration::zero());
  Key key;
  while (nextKey(key)) {
    if (key.kind == Key::Kind::Text) return key.text;
  }
  return "";
}

Key Console::waitAnyKey() {
  for (;;) {
    Key key;
    if (nextKey(key)) return key;
    present();
    std::optional<Duration> loneEscAt;
    if (decoder_.pending() && pendingSince_) loneEscAt = *pendingSince_ + kLoneEscTimeout;
    pump(wakeTimeout(loneEscAt, clock_.now()));
  }
}

std::string Console::waitKey() {
  for (;;) {
    Key key = waitAnyKey();
    if (key.kind == Key::Kind::Text) return key.text;
  }
}

RUK_HOT void Console::pause(Rest rest) {
  const Duration deadline = clock_.now() + pauseDuration(rest.n());
  present();
  while (clock_.now() < deadline) {
    pump(wakeTimeout(deadline, clock_.now()));
    present();
  }
}

bool Console::idleUntil(Duration deadline) {
  present();
  for (Duration now = clock_.now(); now < deadline; now = clock_.now()) {
    // The wait from the same reading of the clock, so a whole one is told from one that a
    // blink toggle cut short on every clock.
    const std::optional<Duration> wait = wakeTimeout(deadline, now);
    if (pump(wait)) return true;
    // Woken for a blink toggle: show it and wait on. Any other early wake ends the wait.
    if (*wait == deadline - now) return false;
    present();
  }
  return false;
}

float Console::timerSeconds() { return timerFromSeconds(clock_.secondsSinceMidnight()); }

void Console::beep() { terminal_.write("\a"); }

void Console::reportFailure(const Failure& failure) {
  readableColor();
  screen_.lineEnd();
  screen_.put(failure.what());
  screen_.put(kReportIn);
  screen_.put(kReportModuleWord);
  screen_.put(kReportModule);
  screen_.put(kReportAtAddress);
  screen_.put(hex4(failure.location() >> 16));
  screen_.put(kReportAddressColon);
  screen_.put(hex4(failure.location()));
  screen_.lineEnd();
  closingSteps();
}

void Console::reportBreak() {
  readableColor();
  screen_.put(kBreak);
  closingSteps();
}

void Console::readableColor() {
  // After a dissolve the colour is 0 on black: the report would be invisible.
  if ((screen_.fg() & 15) == screen_.bg()) screen_.setColor(Color::White);
}

void Console::closingSteps() {
  screen_.lineEnd();
  screen_.put(kHitAnyKey);
  cursorVisible_ = false;
  try {
    const Duration settled = clock_.now() + kReportSettle;
    while (idleUntil(settled)) {
    }
    stopPresses();
    clearTypeAhead();
    decoder_.clear();
    pendingSince_.reset();
    waitAnyKey();
  } catch (const BreakRequested&) {
    // Ctrl+C at the report counts as the key.
  }
  screen_.lineEnd();
  finish();
}

void Console::finish() {
  cursorVisible_ = true;
  lineInput_ = false;
  // The game is no longer there to draw the blink: the terminal's attribute carries it on.
  finished_ = true;
  present();
  // The screen stays; the shell's prompt comes below it. Once: the terminal's own way out,
  // which may follow, leaves the cursor where it is.
  terminal_.write(restoreBytes_);
  setWayOut(std::nullopt, cursorRestore_);
}

bool Console::fits() {
  takeWindowChange();
  return placeScreen(*windowSize_, rowShows(screen_, kRows)).has_value();
}

RUK_HOT ParkedCursor Console::parkBelowShown() {
  if (!placement_) return parkBelow(1, *windowSize_);  // the request to enlarge
  const int row = std::min(showingRows_.last(screen_), placement_->rows);
  return parkBelow(row == 0 ? 0 : placement_->windowRow(row), placement_->window);
}

}  // namespace ruk

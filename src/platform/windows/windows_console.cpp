#include "platform/windows/windows_console.hpp"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

#include "base/failure.hpp"
#include "platform/windows/console_cells.hpp"
#include "platform/windows/wide.hpp"
#include "render/renderer.hpp"
#include "render/screen_placement.hpp"
#include "terminal/cursor_style.hpp"

namespace ruk {

namespace {

static_assert(console_key::kEscape == VK_ESCAPE && console_key::kMenu == VK_MENU && console_key::kTab == VK_TAB);
static_assert(console_key::kPrior == VK_PRIOR && console_key::kHome == VK_HOME && console_key::kDown == VK_DOWN);
static_assert(console_key::kInsert == VK_INSERT && console_key::kDelete == VK_DELETE);
static_assert(console_key::kF1 == VK_F1 && console_key::kF12 == VK_F12);
static_assert(console_key::kLeftAlt == LEFT_ALT_PRESSED && console_key::kRightAlt == RIGHT_ALT_PRESSED);
static_assert(console_key::kLeftCtrl == LEFT_CTRL_PRESSED && console_key::kRightCtrl == RIGHT_CTRL_PRESSED);
static_assert(console_key::kShift == SHIFT_PRESSED);

constexpr int kErrorStatus = 1;
constexpr DWORD kEventsPerRead = 64;
constexpr DWORD kTitleChars = 1024;
constexpr wchar_t kTitle[] = L"RUK";
// About two scan lines of sixteen, as a VGA text cursor.
constexpr DWORD kUnderlinePercent = 15;
constexpr WORD kTextAttributes = 0x07;  // light grey on black, for the plain lines written as text
// Without it the console's input mode leaves Ctrl+C to the system; with it alone, QuickEdit
// (a click that pauses the program) is off.
constexpr DWORD kInputMode = ENABLE_EXTENDED_FLAGS | ENABLE_WINDOW_INPUT;
// A line feed the renderer sends as a move must stay one, never CR LF.
constexpr DWORD kSequenceOutput = ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING |
                                  DISABLE_NEWLINE_AUTO_RETURN;

// The control handler and the crash filter run where only static storage reaches: the one
// console keeps here what they need. Every call that draws holds `lock`, so a restore from the
// control handler's thread never lands in the middle of a frame.
struct Shared {
  std::mutex lock;
  bool alive = false;
  std::atomic<bool> active{false};  // the console is ours: a way out must restore it
  std::atomic<bool> breakRequested{false};
  HANDLE in = INVALID_HANDLE_VALUE;
  HANDLE out = INVALID_HANDLE_VALUE;
  HANDLE wake = nullptr;
  DWORD inMode = 0;
  DWORD outMode = 0;
  bool outModeChanged = false;
  CONSOLE_CURSOR_INFO cursor{};
  WORD attributes = kTextAttributes;
  bool paletteChanged = false;
  COLORREF palette[16] = {};
  bool titleChanged = false;
  std::wstring title;
  std::wstring restoreSequence;  // written where the renderer's sequences draw
  // What the cell buffer shows of the game, and where.
  ConsoleFrame shown{};
  bool shownValid = false;
  COORD origin{0, 0};
  int shownRows = 0;
  bool drawn = false;
  COORD cursorAt{-1, -1};
  CONSOLE_CURSOR_INFO cursorShown{};
  std::terminate_handler previousTerminate = nullptr;
};
Shared shared;

bool sameCoord(COORD a, COORD b) { return a.X == b.X && a.Y == b.Y; }

// The window's rectangle in the buffer: the part of the console the player sees.
SMALL_RECT windowOf(HANDLE out) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(out, &info)) return {0, 0, kCols - 1, kRows - 1};
  return info.srWindow;
}

// Sets the colour table and nothing else. Setting the whole screen buffer's information
// takes its window rectangle as one cell smaller than reading gives it (a known conhost
// quirk, which wine does not share): the window is put back as it was read. wine 8's console
// window keeps the table it was opened with (from the registry's HKCU\Console), on the
// player's buffer and on a new one alike: there the game shows in that table's colours.
void setPalette(const COLORREF (&table)[16]) {
  CONSOLE_SCREEN_BUFFER_INFOEX info{};
  info.cbSize = sizeof info;
  if (!GetConsoleScreenBufferInfoEx(shared.out, &info)) return;
  const SMALL_RECT window = info.srWindow;
  std::copy(std::begin(table), std::end(table), std::begin(info.ColorTable));
  if (!SetConsoleScreenBufferInfoEx(shared.out, &info)) return;
  const SMALL_RECT now = windowOf(shared.out);
  if (now.Left != window.Left || now.Top != window.Top || now.Right != window.Right || now.Bottom != window.Bottom) {
    SetConsoleWindowInfo(shared.out, TRUE, &window);
  }
}

void writeWide(const std::wstring& text) {
  const wchar_t* at = text.data();
  DWORD left = static_cast<DWORD>(text.size());
  while (left > 0) {
    DWORD written = 0;
    if (!WriteConsoleW(shared.out, at, left, &written, nullptr) || written == 0) return;
    at += written;
    left -= written;
  }
}

// Puts everything back that the console changed, the last screen left standing with the
// cursor below it. Called with `lock` held, or from a dying thread that could not take it.
void restoreConsole() noexcept {
  if (!shared.active.exchange(false)) return;
  if (!shared.restoreSequence.empty()) writeWide(shared.restoreSequence);
  if (shared.drawn) {
    const SMALL_RECT window = windowOf(shared.out);
    const int below = shared.origin.Y + rowBelowLastShown(shared.shown, shared.shownRows);
    const COORD end{window.Left, static_cast<SHORT>(std::min<int>(below, window.Bottom))};
    SetConsoleCursorPosition(shared.out, end);
  }
  SetConsoleTextAttribute(shared.out, shared.attributes);
  if (shared.paletteChanged) setPalette(shared.palette);
  SetConsoleCursorInfo(shared.out, &shared.cursor);
  if (shared.titleChanged) SetConsoleTitleW(shared.title.c_str());
  if (shared.outModeChanged) SetConsoleMode(shared.out, shared.outMode);
  SetConsoleMode(shared.in, shared.inMode);
}

// From a thread that may already hold the lock (a crash in the middle of a frame).
void restoreAtOnce() noexcept {
  const bool locked = shared.lock.try_lock();
  restoreConsole();
  if (locked) shared.lock.unlock();
}

BOOL WINAPI onControl(DWORD type) {
  if (type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT) {
    shared.breakRequested = true;
    if (shared.wake) SetEvent(shared.wake);
    return TRUE;
  }
  // The window is closing, or the session ending: the process ends once this returns.
  {
    const std::lock_guard<std::mutex> guard(shared.lock);
    restoreConsole();
  }
  return FALSE;
}

LONG WINAPI onCrash(EXCEPTION_POINTERS*) {
  restoreAtOnce();
  return EXCEPTION_CONTINUE_SEARCH;
}

void onAbort(int sig) {
  restoreAtOnce();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

[[noreturn]] void onTerminate() {
  restoreAtOnce();
  if (shared.previousTerminate) shared.previousTerminate();
  std::abort();
}

// At the program's end the lock is free, unless ExitProcess (after the window was closed) ended a
// thread in the middle of a frame: then the console was put back already and waiting would hang.
void restoreAtExit() { restoreAtOnce(); }

// The renderer's sequences draw here only if the console acts on them: wine 8 takes the mode
// yet draws them as text. A harmless one is written and the cursor watched: it must not move.
bool sequencesSeenToWork() {
  if (!SetConsoleMode(shared.out, shared.outMode | kSequenceOutput)) return false;
  CONSOLE_SCREEN_BUFFER_INFO before{};
  CONSOLE_SCREEN_BUFFER_INFO after{};
  GetConsoleScreenBufferInfo(shared.out, &before);
  writeWide(L"\x1b[0m");
  GetConsoleScreenBufferInfo(shared.out, &after);
  if (sameCoord(before.dwCursorPosition, after.dwCursorPosition)) return true;
  SetConsoleCursorPosition(shared.out, before.dwCursorPosition);
  SetConsoleMode(shared.out, shared.outMode);
  return false;
}

// Windows Terminal draws the console's sixteen colours from its own scheme, whatever the colour
// table says, so there the screen goes out as 24-bit colour, as in a terminal.
bool inWindowsTerminal() { return GetEnvironmentVariableW(L"WT_SESSION", nullptr, 0) > 0; }

void fillWindowBlack(const SMALL_RECT& window) {
  const DWORD width = static_cast<DWORD>(window.Right - window.Left + 1);
  for (SHORT row = window.Top; row <= window.Bottom; ++row) {
    DWORD done = 0;
    FillConsoleOutputCharacterW(shared.out, L' ', width, COORD{window.Left, row}, &done);
    FillConsoleOutputAttribute(shared.out, 0, width, COORD{window.Left, row}, &done);
  }
}

void drawSpan(const ConsoleFrame& frame, const RowSpan& span) {
  std::vector<CHAR_INFO> cells;
  for (int c = span.first; c <= span.last; ++c) {
    const ConsoleCell& cell = frame[static_cast<std::size_t>(span.row * kCols + c)];
    CHAR_INFO info{};
    info.Char.UnicodeChar = static_cast<WCHAR>(cell.glyph);
    info.Attributes = cell.attributes;
    cells.push_back(info);
  }
  const SHORT row = static_cast<SHORT>(shared.origin.Y + span.row);
  SMALL_RECT target{static_cast<SHORT>(shared.origin.X + span.first), row, static_cast<SHORT>(shared.origin.X + span.last), row};
  WriteConsoleOutputW(shared.out, cells.data(), COORD{static_cast<SHORT>(cells.size()), 1}, COORD{0, 0}, &target);
}

void placeCursor(const CursorState& cursor) {
  CONSOLE_CURSOR_INFO info = shared.cursor;
  info.bVisible = cursor.visible;
  if (cursor.underlineColor >= 0) info.dwSize = kUnderlinePercent;
  if (info.bVisible != shared.cursorShown.bVisible || info.dwSize != shared.cursorShown.dwSize) {
    SetConsoleCursorInfo(shared.out, &info);
    shared.cursorShown = info;
  }
  if (!cursor.visible) return;
  const COORD at{static_cast<SHORT>(shared.origin.X + cursor.col - 1), static_cast<SHORT>(shared.origin.Y + cursor.row - 1)};
  if (!sameCoord(at, shared.cursorAt)) {
    SetConsoleCursorPosition(shared.out, at);
    shared.cursorAt = at;
  }
}

}  // namespace

std::optional<std::string> WindowsConsole::unusableReason() {
  DWORD mode = 0;
  if (!GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode)) return "standard input is not a console";
  if (!GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode)) return "standard output is not a console";
  return std::nullopt;
}

WindowsConsole::WindowsConsole() {
  if (shared.alive) throw std::logic_error("only one WindowsConsole may exist at a time");
  shared.in = GetStdHandle(STD_INPUT_HANDLE);
  shared.out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (!GetConsoleMode(shared.in, &shared.inMode) || !GetConsoleMode(shared.out, &shared.outMode)) {
    throw std::runtime_error("cannot read the console's modes");
  }
  shared.wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (!shared.wake) throw std::runtime_error("cannot create the wake-up event");
  shared.alive = true;
  shared.breakRequested = false;
  shared.shownValid = false;
  shared.drawn = false;
  shared.cursorAt = {-1, -1};
  GetConsoleCursorInfo(shared.out, &shared.cursor);
  shared.cursorShown = shared.cursor;
  CONSOLE_SCREEN_BUFFER_INFOEX info{};
  info.cbSize = sizeof info;
  if (GetConsoleScreenBufferInfoEx(shared.out, &info)) {
    shared.attributes = info.wAttributes;
    std::copy(std::begin(info.ColorTable), std::end(info.ColorTable), std::begin(shared.palette));
  }
  std::vector<wchar_t> title(kTitleChars, L'\0');
  const DWORD titleLength = GetConsoleTitleW(title.data(), kTitleChars);
  shared.title.assign(title.data(), titleLength);

  static const bool registered = std::atexit(restoreAtExit) == 0;
  (void)registered;
  SetConsoleCtrlHandler(onControl, TRUE);
  SetUnhandledExceptionFilter(onCrash);
  std::signal(SIGABRT, onAbort);
  shared.previousTerminate = std::set_terminate(onTerminate);

  const std::lock_guard<std::mutex> guard(shared.lock);
  shared.active = true;
  if (!SetConsoleMode(shared.in, kInputMode)) {
    restoreConsole();
    throw std::runtime_error("cannot set the console's input mode");
  }
  shared.titleChanged = SetConsoleTitleW(kTitle);
  sequences_ = inWindowsTerminal() && sequencesSeenToWork();
  shared.outModeChanged = sequences_;
  if (sequences_) {
    // Windows Terminal is not asked how its cursor looks: the game leaves it as it is.
    profile_ = knownXtermProfile();
    shared.restoreSequence = toWide(kBaseRestore);
    writeWide(L"\x1b[?25l");
    cursorHidden_ = true;
  } else {
    COLORREF vga[16];
    const std::array<std::uint32_t, 16> table = vgaColorTable();
    std::copy(table.begin(), table.end(), std::begin(vga));
    setPalette(vga);
    shared.paletteChanged = true;
    shared.restoreSequence.clear();
  }
  profile_.keys.emplace_back(kUnambiguousEsc, "\x1b");
}

WindowsConsole::~WindowsConsole() {
  restoreNow();
  SetConsoleCtrlHandler(onControl, FALSE);
  std::set_terminate(shared.previousTerminate);
  std::signal(SIGABRT, SIG_DFL);
  SetUnhandledExceptionFilter(nullptr);
  CloseHandle(shared.wake);
  shared.wake = nullptr;
  shared.alive = false;
}

void WindowsConsole::restoreNow() {
  const std::lock_guard<std::mutex> guard(shared.lock);
  restoreConsole();
}

void WindowsConsole::setRestoreBytes(std::string_view bytes) {
  if (!sequences_) return;  // the cells have no look of their own to put back
  std::wstring restore = toWide(bytes);
  const std::lock_guard<std::mutex> guard(shared.lock);
  shared.restoreSequence = std::move(restore);
}

void WindowsConsole::write(std::string_view bytes) {
  const std::lock_guard<std::mutex> guard(shared.lock);
  if (!shared.active) return;
  if (sequences_) {
    writeWide(toWide(bytes));
  } else {
    writeText(bytes);
  }
}

// Where the cells are drawn, the only bytes that come here are a beep, the plain line of a
// window too small for the game (after an erase and a move home), and the sequences that end a
// terminal's game, which the console's own restore stands for here. What is written as text is
// no longer what the cells show.
void WindowsConsole::writeText(std::string_view bytes) {
  std::string text;
  const auto flush = [&] {
    if (text.empty()) return;
    SetConsoleTextAttribute(shared.out, kTextAttributes);
    writeWide(toWide(text));
    text.clear();
    shared.shownValid = false;
  };
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\a') {
      flush();
      MessageBeep(MB_OK);
    } else if (c == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      flush();
      std::size_t end = i + 2;
      while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
      if (end >= bytes.size()) break;
      const char final = bytes[end];
      const std::string_view params = bytes.substr(i + 2, end - i - 2);
      const SMALL_RECT window = windowOf(shared.out);
      if (final == 'J' && params == "2") {
        fillWindowBlack(window);
        shared.shownValid = false;
      } else if (final == 'H' && params.empty()) {
        SetConsoleCursorPosition(shared.out, COORD{window.Left, window.Top});
      }
      i = end;
    } else if (c == '\x1b') {
      flush();
      // Any other sequence (the cursor's colour, ...) is skipped through its end.
      std::size_t end = i + 1;
      while (end < bytes.size() && bytes[end] != '\a' && !(bytes[end] == '\\' && bytes[end - 1] == '\x1b')) ++end;
      i = end;
    } else {
      text += c;
    }
  }
  flush();
}

void WindowsConsole::show(const Screen& screen, const CursorState& cursor, BlinkPhase phase,
                          const ScreenPlacement& placement) {
  const std::lock_guard<std::mutex> guard(shared.lock);
  if (!shared.active) return;
  const SMALL_RECT window = windowOf(shared.out);
  const COORD origin{static_cast<SHORT>(window.Left + placement.left), static_cast<SHORT>(window.Top + placement.top)};
  const int shownRows = placement.rows;
  if (!shared.shownValid || !sameCoord(origin, shared.origin) || shownRows != shared.shownRows) {
    fillWindowBlack(window);
    shared.shown = ConsoleFrame{};
    for (ConsoleCell& cell : shared.shown) cell = {u' ', 0};
    shared.origin = origin;
    shared.shownRows = shownRows;
    shared.shownValid = true;
    shared.cursorAt = {-1, -1};
  }
  const ConsoleFrame frame = consoleFrame(screen, phase, shownRows);
  for (const RowSpan& span : changedSpans(shared.shown, frame, shownRows)) drawSpan(frame, span);
  shared.shown = frame;
  shared.drawn = true;
  placeCursor(cursor);
}

std::string WindowsConsole::read(std::optional<Duration> timeout) {
  using Steady = std::chrono::steady_clock;
  std::optional<Steady::time_point> deadline;
  if (timeout) deadline = Steady::now() + std::max(*timeout, Duration::zero());
  for (;;) {
    if (shared.breakRequested.exchange(false)) return "\x03";
    DWORD waiting = 0;
    if (!GetNumberOfConsoleInputEvents(shared.in, &waiting)) throw TerminalLost{kErrorStatus};
    if (waiting > 0) {
      INPUT_RECORD records[kEventsPerRead];
      DWORD got = 0;
      if (!ReadConsoleInputW(shared.in, records, kEventsPerRead, &got)) throw TerminalLost{kErrorStatus};
      std::string bytes;
      bool resized = false;
      for (DWORD i = 0; i < got; ++i) {
        const INPUT_RECORD& record = records[i];
        // wineconsole sends one on every resize of its window, also when the buffer keeps its
        // size; the Windows console when the buffer's size changes.
        if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) resized = true;
        if (record.EventType != KEY_EVENT) continue;
        const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
        keys_.add({key.bKeyDown != FALSE, key.wRepeatCount, key.wVirtualKeyCode,
                  static_cast<char16_t>(key.uChar.UnicodeChar), key.dwControlKeyState},
                 bytes);
      }
      if (resized) redraw_ = true;
      if (!bytes.empty()) return bytes;
      if (resized) return {};
      continue;
    }
    DWORD waitMs = INFINITE;
    if (deadline) {
      const Duration left = *deadline - Steady::now();
      if (left <= Duration::zero()) return {};
      waitMs = static_cast<DWORD>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
    }
    const HANDLE handles[2] = {shared.in, shared.wake};
    const DWORD woke = WaitForMultipleObjects(2, handles, FALSE, waitMs);
    if (woke == WAIT_TIMEOUT) return {};
    if (woke == WAIT_FAILED) throw TerminalLost{kErrorStatus};
  }
}

TerminalSize WindowsConsole::size() {
  const SMALL_RECT window = windowOf(shared.out);
  return {window.Right - window.Left + 1, window.Bottom - window.Top + 1};
}

bool WindowsConsole::takeCursorHidden() { return std::exchange(cursorHidden_, false); }

bool WindowsConsole::takeRedrawRequest() {
  const bool requested = redraw_;
  redraw_ = false;
  if (requested) {
    const std::lock_guard<std::mutex> guard(shared.lock);
    shared.shownValid = false;
  }
  return requested;
}

}  // namespace ruk

#include "platform/posix/posix_terminal.hpp"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "base/failure.hpp"
#include "base/hot_path.hpp"
#include "platform/platform.hpp"
#include "terminal/cursor_style.hpp"

namespace ruk {

namespace {

constexpr int kInFd = STDIN_FILENO;
constexpr int kOutFd = STDOUT_FILENO;
constexpr std::size_t kReadChunk = 4096;       // bytes taken per read: a paste bigger than this comes in parts
constexpr std::size_t kRestoreCapacity = 256;  // room for the restore sequence, kept where a crash handler can reach it
constexpr std::size_t kAltStackBytes = 64 * 1024;  // lets the crash handler run after a stack overflow
constexpr int kRestoreTries = 8;               // a dying program retries interrupted calls, but not forever
// How long a dying program waits for room for its restore bytes once the waiting output is
// given up: a terminal that takes nothing at all (stopped by flow control) must not hold it.
constexpr int kDyingWriteWaitMs = 100;
constexpr int kErrorStatus = 1;
constexpr std::string_view kHideCursor = "\x1b[?25l";

// Signal handlers can reach nothing but static storage, so the one live terminal keeps here
// what they need: the settings to restore, the wake-up pipe and the flags they raise.
struct Shared {
  bool alive = false;
  termios saved{};
  volatile std::sig_atomic_t modeActive = 0;  // the terminal is in our mode: a way out must restore it
  int wakeRead = -1;
  int wakeWrite = -1;
  bool stopIgnored = false;  // the parent ignores SIGTSTP: nothing would resume a stop
  volatile std::sig_atomic_t resized = 0;
  volatile std::sig_atomic_t continued = 0;
  volatile std::sig_atomic_t stopRequested = 0;
  volatile std::sig_atomic_t terminateSignal = 0;
  // The game is in a call that may wait for the terminal to take its output: a terminating
  // signal cannot wait for the call to come back, so its handler ends the game itself.
  volatile std::sig_atomic_t onOutput = 0;
  char restoreBytes[kRestoreCapacity] = {};
  volatile std::sig_atomic_t restoreLength = 0;
  std::terminate_handler previousTerminate = nullptr;
};
Shared shared;

alignas(16) char altStack[kAltStackBytes];

// Writes the restore bytes. With `roomWaitMs` set, each write first waits at most that long for
// room, so a terminal that takes nothing (stopped by flow control) cannot hold a dying program.
void writeRestoreBytes(std::optional<int> roomWaitMs) noexcept {
  const char* bytes = shared.restoreBytes;
  auto left = static_cast<std::size_t>(shared.restoreLength);
  for (int tries = 0; left > 0 && tries < kRestoreTries; ++tries) {
    pollfd room{kOutFd, POLLOUT, 0};
    if (roomWaitMs && ::poll(&room, 1, *roomWaitMs) == 0) break;
    const ssize_t n = ::write(kOutFd, bytes, left);
    if (n > 0) {
      bytes += n;
      left -= static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      break;
    }
  }
}

void setSavedModes(int when) noexcept {
  for (int tries = 0; tries < kRestoreTries; ++tries) {
    if (::tcsetattr(kInFd, when, &shared.saved) == 0 || errno != EINTR) break;
  }
}

// Only async-signal-safe calls: this runs from atexit too. Lets the output drain first when
// `when` is TCSADRAIN.
void restoreTerminal(int when) noexcept {
  if (!shared.modeActive) return;
  shared.onOutput = 1;
  writeRestoreBytes(std::nullopt);
  setSavedModes(when);
  shared.onOutput = 0;
  shared.modeActive = 0;
}

// The restore of a program that is ending and must not wait for a reader: the modes first,
// then the output still waiting is given up so that the restore bytes find room. Only
// async-signal-safe calls: this runs from signal handlers and std::terminate.
void restoreAtOnce() noexcept {
  if (!shared.modeActive) return;
  setSavedModes(TCSANOW);
  ::tcflush(kOutFd, TCOFLUSH);
  writeRestoreBytes(kDyingWriteWaitMs);
  shared.modeActive = 0;
}

// Ends the process as `sig` does by default.
[[noreturn]] void dieBy(int sig) noexcept {
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(sig, &fallback, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  std::raise(sig);
  // Blocked while its own handler runs: it strikes here once unblocked.
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  _exit(128 + sig);  // not reached: the default action of every signal sent here ends the process
}

// The terminal has hung up (its input says so). A SIGHUP that comes with it is that same
// hang-up, and ends the game as a hang-up whichever of the two the game notices first.
bool terminalHungUp() noexcept {
  pollfd in{kInFd, POLLIN, 0};
  return ::poll(&in, 1, 0) > 0 && (in.revents & (POLLHUP | POLLERR)) != 0;
}

void wake() {
  const char byte = 0;
  if (::write(shared.wakeWrite, &byte, 1) < 0) {
    // Full pipe: a wake-up is already waiting, which is all that matters.
  }
}

void onEventSignal(int sig) {
  const int savedErrno = errno;
  switch (sig) {
    case SIGWINCH: shared.resized = 1; break;
    case SIGCONT: shared.continued = 1; break;
    case SIGTSTP: shared.stopRequested = 1; break;
    default:
      if (!shared.terminateSignal) shared.terminateSignal = sig;
      // A write the terminal does not take would be restarted for good: end here instead. A
      // hung-up terminal takes no write for long: its end comes out of the call.
      if (shared.onOutput && !(sig == SIGHUP && terminalHungUp())) {
        restoreAtOnce();
        dieBy(sig);
      }
      break;
  }
  wake();
  errno = savedErrno;
}

void onCrashSignal(int sig) {
  restoreAtOnce();
  dieBy(sig);
}

[[noreturn]] void onTerminate() {
  restoreAtOnce();
  if (shared.previousTerminate) shared.previousTerminate();
  std::abort();
}

void restoreAtExit() { restoreTerminal(TCSADRAIN); }

struct SignalRole {
  int sig;
  void (*handler)(int);
  bool keepIgnored;  // a parent's "ignore" (nohup, no job control) is kept
};

// Every signal whose default action ends the process has a role: those that end the game come
// to the main loop, which restores the terminal and ends as the signal would have.
// clang-format off
constexpr SignalRole kSignalRoles[] = {
    {SIGWINCH, onEventSignal, false}, {SIGCONT, onEventSignal, false}, {SIGTSTP, onEventSignal, true},
    {SIGTERM, onEventSignal, true},   {SIGHUP, onEventSignal, true},   {SIGINT, onEventSignal, true},
    {SIGUSR1, onEventSignal, true},   {SIGUSR2, onEventSignal, true},  {SIGALRM, onEventSignal, true},
    {SIGVTALRM, onEventSignal, true}, {SIGPROF, onEventSignal, true},  {SIGIO, onEventSignal, true},
#ifdef SIGPWR
    {SIGPWR, onEventSignal, true},
#endif
#ifdef SIGSTKFLT
    {SIGSTKFLT, onEventSignal, true},
#endif
    {SIGPIPE, nullptr, false},  // a closed terminal shows as EPIPE/EIO from write instead
    {SIGXFSZ, nullptr, false},  // a file-size limit shows as EFBIG from write: "Disk full", not a kill
    {SIGSEGV, onCrashSignal, false}, {SIGBUS, onCrashSignal, false},  {SIGFPE, onCrashSignal, false},
    {SIGILL, onCrashSignal, false},  {SIGABRT, onCrashSignal, false}, {SIGQUIT, onCrashSignal, true},
    {SIGTRAP, onCrashSignal, false}, {SIGSYS, onCrashSignal, false},  {SIGXCPU, onCrashSignal, false},
};
// clang-format on

termios rawFrom(const termios& cooked) {
  termios raw = cooked;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  // The renderer moves the cursor with LF, BS and CR too: a line feed must stay one, never CR LF.
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  return raw;
}

timespec toTimespec(Duration d) {
  using namespace std::chrono;
  const auto secs = duration_cast<seconds>(d);
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(secs.count());
  ts.tv_nsec = static_cast<long>(duration_cast<nanoseconds>(d - secs).count());
  return ts;
}

// Waits on `fds` for at most `wait` (null: for good). The signal mask is left as it is, so where
// there is no ppoll (macOS) poll does the same, its wait rounded up to whole milliseconds.
int pollFor(pollfd* fds, nfds_t count, const timespec* wait) {
#ifdef __APPLE__
  int ms = -1;
  if (wait) {
    const long long total = static_cast<long long>(wait->tv_sec) * 1000 + (wait->tv_nsec + 999'999) / 1'000'000;
    ms = static_cast<int>(std::min<long long>(total, INT_MAX));
  }
  return ::poll(fds, count, ms);
#else
  return ::ppoll(fds, count, wait, nullptr);
#endif
}

void drainWakePipe() {
  char sink[64];
  while (::read(shared.wakeRead, sink, sizeof sink) > 0) {
  }
}

[[noreturn]] void throwSystemError(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

int lostStatusFor(int err) { return err == EIO || err == EPIPE || err == ENXIO ? PosixTerminal::kHangUpStatus : kErrorStatus; }

// errno of the failed call, 0 on success.
int applyRawMode() {
  const termios raw = rawFrom(shared.saved);
  shared.onOutput = 1;  // the change waits for the output to drain
  int err = 0;
  do {
    err = ::tcsetattr(kInFd, TCSADRAIN, &raw) == 0 ? 0 : errno;
  } while (err == EINTR);
  shared.onOutput = 0;
  return err;
}

}  // namespace

std::optional<std::string> PosixTerminal::unusableReason() {
  if (!::isatty(kInFd)) return "standard input is not a terminal";
  if (!::isatty(kOutFd)) return "standard output is not a terminal";
  const char* term = std::getenv("TERM");
  if (!term || !*term) return "TERM is not set, so the terminal type is unknown";
  if (std::strcmp(term, "dumb") == 0) return "TERM is dumb: this terminal cannot place text or show colours";
  return std::nullopt;
}

void PosixTerminal::restoreNow() { restoreTerminal(TCSADRAIN); }

void PosixTerminal::pushUndo(std::function<void()> step) { undo_.push_back(std::move(step)); }

void PosixTerminal::undoAll() noexcept {
  while (!undo_.empty()) {
    const std::function<void()> step = std::move(undo_.back());
    undo_.pop_back();
    try {
      step();
    } catch (...) {
      // Undo what else can be undone.
    }
  }
}

Charset PosixTerminal::localeCharset(const Environment& env) {
  const char* name = std::setlocale(LC_CTYPE, "");
  // A locale the system lacks still names the set the user's terminal was set up for.
  const Charset charset = name ? charsetOf(name, ::nl_langinfo(CODESET)) : charsetOf(localeNameOf(env), "");
  std::setlocale(LC_CTYPE, "C");
  return charset;
}

PosixTerminal::PosixTerminal() {
  if (shared.alive) throw std::logic_error("only one PosixTerminal may exist at a time");
  try {
    shared.alive = true;
    pushUndo([] { shared.alive = false; });

    if (::tcgetattr(kInFd, &shared.saved) != 0) throwSystemError("cannot read the terminal settings");
    setRestoreBytes(kBaseRestore);

    int fds[2];
    if (::pipe(fds) != 0) throwSystemError("cannot create the wake-up pipe");
    shared.wakeRead = fds[0];
    shared.wakeWrite = fds[1];
    pushUndo([] {
      ::close(shared.wakeRead);
      ::close(shared.wakeWrite);
      shared.wakeRead = shared.wakeWrite = -1;
    });
    for (int fd : fds) {
      // The pipe is ours alone, never the terminal: a handler must not block on it.
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
      ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    shared.resized = 0;
    shared.continued = 0;
    shared.stopRequested = 0;
    shared.terminateSignal = 0;

    stack_t oldStack{};
    if (::sigaltstack(nullptr, &oldStack) == 0 && (oldStack.ss_flags & SS_DISABLE)) {
      stack_t stack{};
      stack.ss_sp = altStack;
      stack.ss_size = sizeof altStack;
      if (::sigaltstack(&stack, nullptr) == 0) pushUndo([oldStack] { ::sigaltstack(&oldStack, nullptr); });
    }

    shared.stopIgnored = false;
    const auto takeSignal = [this](const SignalRole& role) {
      struct sigaction old {};
      if (::sigaction(role.sig, nullptr, &old) != 0) throwSystemError("cannot read a signal action");
      if (role.keepIgnored && old.sa_handler == SIG_IGN) {
        if (role.sig == SIGTSTP) shared.stopIgnored = true;
        return;
      }
      struct sigaction action {};
      sigemptyset(&action.sa_mask);
      action.sa_handler = role.handler ? role.handler : SIG_IGN;
      action.sa_flags = role.handler == onCrashSignal ? SA_ONSTACK : SA_RESTART;
      if (::sigaction(role.sig, &action, nullptr) != 0) throwSystemError("cannot set a signal action");
      pushUndo([sig = role.sig, old] { ::sigaction(sig, &old, nullptr); });
    };
    for (const SignalRole& role : kSignalRoles) takeSignal(role);
#ifdef SIGRTMIN
    // The real-time signals end the process too; their numbers are known only at run time.
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) takeSignal({sig, onEventSignal, true});
#endif

    shared.previousTerminate = std::set_terminate(onTerminate);
    pushUndo([] { std::set_terminate(shared.previousTerminate); });
    static const bool atExitRegistered = std::atexit(restoreAtExit) == 0;
    (void)atExitRegistered;

    if (const int err = applyRawMode()) {
      errno = err;
      throwSystemError("cannot put the terminal in raw mode");
    }
    shared.modeActive = 1;
    pushUndo([] { restoreTerminal(TCSADRAIN); });
    write(kHideCursor);
    cursorHidden_ = true;
  } catch (...) {
    undoAll();
    throw;
  }
}

PosixTerminal::~PosixTerminal() { undoAll(); }

RUK_HOT void PosixTerminal::setRestoreBytes(std::string_view bytes) {
  // A sequence cut short would leave the terminal mid-escape: then only the essentials.
  if (bytes.size() > kRestoreCapacity) bytes = kBaseRestore;
  // A handler that strikes meanwhile sees no bytes rather than half of them.
  shared.restoreLength = 0;
  std::memcpy(shared.restoreBytes, bytes.data(), bytes.size());
  shared.restoreLength = static_cast<std::sig_atomic_t>(bytes.size());
}

void PosixTerminal::endBySignal(int sig) {
  restoreAtOnce();
  dieBy(sig);
}

void PosixTerminal::lose(int status) {
  restoreTerminal(TCSADRAIN);
  throw TerminalLost{status};
}

void PosixTerminal::loseToSignal() {
  if (shared.terminateSignal == SIGHUP && terminalHungUp()) lose(kHangUpStatus);
  // The game is ending: what the terminal has not taken yet need not reach it.
  restoreAtOnce();
  throw TerminalLost{128 + shared.terminateSignal, shared.terminateSignal};
}

RUK_HOT void PosixTerminal::write(std::string_view bytes) {
  while (!bytes.empty()) {
    shared.onOutput = 1;
    // Checked once the flag is up: a signal from now on ends the game in its handler.
    if (shared.terminateSignal) {
      shared.onOutput = 0;
      loseToSignal();
    }
    const ssize_t n = ::write(kOutFd, bytes.data(), bytes.size());
    const int err = n < 0 ? errno : 0;
    shared.onOutput = 0;
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (err == EINTR) continue;
    if (err == EAGAIN || err == EWOULDBLOCK) {
      // Another program set O_NONBLOCK on the description we share; wait instead of spinning.
      pollfd fds[2] = {{kOutFd, POLLOUT, 0}, {shared.wakeRead, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0 && errno != EINTR) lose(kErrorStatus);
      if (fds[1].revents & POLLIN) drainWakePipe();
      continue;
    }
    lose(lostStatusFor(err));
  }
}

RUK_HOT bool PosixTerminal::handleSignals() {
  if (shared.terminateSignal) loseToSignal();
  // A stop from outside is the console's to make (takeStopRequest), as for Ctrl+Z: the read
  // returns at once.
  bool interrupted = shared.stopRequested != 0;
  if (shared.continued) {
    // Stopped from outside (SIGSTOP): the shell may have reset the terminal meanwhile.
    shared.continued = 0;
    if (const int err = applyRawMode()) lose(lostStatusFor(err));
    shared.modeActive = 1;
    write(kHideCursor);
    cursorHidden_ = true;
    redraw_ = true;
    interrupted = true;
  }
  if (shared.resized) {
    shared.resized = 0;
    redraw_ = true;
    interrupted = true;
  }
  return interrupted;
}

std::string PosixTerminal::readAvailable() {
  char buf[kReadChunk];
  const ssize_t n = ::read(kInFd, buf, sizeof buf);
  if (n > 0) return std::string(buf, static_cast<std::size_t>(n));
  // Readable yet nothing to read: in raw mode that is only a hung-up terminal.
  if (n == 0) lose(kHangUpStatus);
  const int err = errno;
  if (err == EINTR || err == EAGAIN || err == EWOULDBLOCK) return {};
  lose(lostStatusFor(err));
}

RUK_HOT std::string PosixTerminal::read(std::optional<Duration> timeout) {
  SystemClock clock;
  std::optional<Duration> deadline;
  if (timeout) deadline = clock.now() + std::max(*timeout, Duration::zero());
  for (;;) {
    const bool interrupted = handleSignals();
    timespec wait{};
    timespec* waitFor = nullptr;
    if (interrupted) {
      waitFor = &wait;  // only collect input that is already there
    } else if (deadline) {
      wait = toTimespec(std::max(*deadline - clock.now(), Duration::zero()));
      waitFor = &wait;
    }
    pollfd fds[2] = {{kInFd, POLLIN, 0}, {shared.wakeRead, POLLIN, 0}};
    const int ready = pollFor(fds, 2, waitFor);
    if (ready < 0) {
      if (errno == EINTR) continue;
      lose(kErrorStatus);
    }
    if (fds[1].revents & POLLIN) drainWakePipe();
    if (fds[0].revents & POLLIN) {
      std::string bytes = readAvailable();
      if (!bytes.empty()) return bytes;
    } else if (fds[0].revents & POLLNVAL) {
      lose(kErrorStatus);
    } else if (fds[0].revents & (POLLHUP | POLLERR)) {
      lose(kHangUpStatus);
    }
    if (interrupted || ready == 0) return {};
  }
}

TerminalSize PosixTerminal::size() {
  winsize ws{};
  if (::ioctl(kOutFd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return kFallbackSize;
  return {ws.ws_col, ws.ws_row};
}

RUK_HOT bool PosixTerminal::takeStopRequest() {
  if (!shared.stopRequested) return false;
  shared.stopRequested = 0;
  return true;
}

RUK_HOT bool PosixTerminal::takeCursorHidden() { return std::exchange(cursorHidden_, false); }

RUK_HOT bool PosixTerminal::takeRedrawRequest() {
  if (shared.resized) {
    shared.resized = 0;
    redraw_ = true;
  }
  const bool requested = redraw_;
  redraw_ = false;
  return requested;
}

void PosixTerminal::suspend() {
  restoreTerminal(TCSADRAIN);
  if (!shared.stopIgnored) {
    struct sigaction stop {};
    struct sigaction ours {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    ::sigaction(SIGTSTP, &stop, &ours);
    // The whole process group stops, as Ctrl+Z in a cooked terminal would stop it, so a
    // wrapper script stops with us and the shell gets its prompt back.
    ::kill(0, SIGTSTP);
    ::sigaction(SIGTSTP, &ours, nullptr);
  }
  shared.stopRequested = 0;
  shared.continued = 0;
  // Resumed only to be told to quit: leave the terminal as the shell has it.
  if (shared.terminateSignal) throw TerminalLost{128 + shared.terminateSignal, shared.terminateSignal};
  if (const int err = applyRawMode()) lose(lostStatusFor(err));
  shared.modeActive = 1;
  write(kHideCursor);
  cursorHidden_ = true;
  redraw_ = true;
}

}  // namespace ruk

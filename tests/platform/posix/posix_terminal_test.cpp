// The real terminal, driven through a pseudo-terminal: a child process takes the pty as its
// controlling terminal and runs a PosixTerminal; the test plays the user's terminal emulator on
// the master side and watches the settings through a second, non-controlling slave descriptor.

#include "platform/posix/posix_terminal.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "base/failure.hpp"
#include "terminal/cursor_style.hpp"

namespace ruk {
namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

constexpr auto kBound = 10s;          // no wait on the child lasts longer than this
constexpr int kChildCrashed = 99;     // the child's body threw something unexpected
constexpr std::string_view kHide = "\x1b[?25l";
// Attributes reset, the cursor's own shape and colour back, the cursor shown: what a game that
// changed the cursor asks every way out to send.
constexpr std::string_view kRestore = "\x1b[0m\x1b[0 q\x1b]112\a\x1b[?25h";

// A terminal whose game has changed the cursor's look.
struct StyledTerminal : PosixTerminal {
  StyledTerminal() { setRestoreBytes(kRestore); }
};

int msLeft(Steady::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now()).count();
  return static_cast<int>(std::max<long long>(left, 0));
}

bool sameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag && a.c_cflag == b.c_cflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

void expectRaw(const termios& t) {
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(t.c_iflag & (IXON | ICRNL), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(t.c_cc[VMIN], 0);
  EXPECT_EQ(t.c_cc[VTIME], 0);
}

// The user's side of a pseudo-terminal.
class Pty {
 public:
  Pty() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) std::abort();
    name_ = ptsname(master_);
    // Keeps the slave open, so the master reads no EIO between children, and shows its settings.
    observer_ = open(name_.c_str(), O_RDWR | O_NOCTTY);
    if (observer_ < 0) std::abort();
  }
  ~Pty() {
    closeMaster();
    close(observer_);
  }

  const std::string& slaveName() const { return name_; }
  int master() const { return master_; }
  int observer() const { return observer_; }
  termios settings() const {
    termios t{};
    tcgetattr(observer_, &t);
    return t;
  }
  void type(std::string_view bytes) { ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  void resize(unsigned short cols, unsigned short rows) {
    winsize ws{};
    ws.ws_col = cols;
    ws.ws_row = rows;
    ioctl(master_, TIOCSWINSZ, &ws);
  }
  void closeMaster() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

  // Reads what the child wrote until `marker` shows up past the last match, within the bound.
  bool waitFor(std::string_view marker) {
    const auto deadline = Steady::now() + kBound;
    for (;;) {
      const auto at = output.find(marker, seen_);
      if (at != std::string::npos) {
        seen_ = at + marker.size();
        return true;
      }
      if (Steady::now() >= deadline || !drain(msLeft(deadline))) return false;
    }
  }
  // Takes what is there within `ms`; false once the master has nothing more to give.
  bool drain(int ms) {
    if (master_ < 0) return false;
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return true;
    char buf[4096];
    const ssize_t n = ::read(master_, buf, sizeof buf);
    if (n <= 0) return false;
    output.append(buf, static_cast<std::size_t>(n));
    return true;
  }

  // Takes everything a child that has ended wrote. Its last bytes may still wait in the pty's
  // buffer, where poll does not see them yet; a read without blocking takes them in first.
  void drainWritten() {
    if (master_ < 0) return;
    const int flags = fcntl(master_, F_GETFL);
    fcntl(master_, F_SETFL, flags | O_NONBLOCK);
    char buf[4096];
    for (ssize_t n; (n = ::read(master_, buf, sizeof buf)) > 0;) output.append(buf, static_cast<std::size_t>(n));
    fcntl(master_, F_SETFL, flags);
  }

  std::string output;  // everything the child wrote

 private:
  int master_ = -1;
  int observer_ = -1;
  std::string name_;
  std::size_t seen_ = 0;
};

// Puts the slave on fds 0 and 1 of a new session, as its controlling terminal unless told not to
// (then no signal tells of a hang-up; only the descriptor does).
void takeTerminal(const std::string& slave, bool controlling) {
  setsid();
  const int fd = open(slave.c_str(), controlling ? O_RDWR : O_RDWR | O_NOCTTY);
  if (fd < 0 || (controlling && ioctl(fd, TIOCSCTTY, 0) != 0)) _exit(kChildCrashed);
  dup2(fd, STDIN_FILENO);
  dup2(fd, STDOUT_FILENO);
  if (fd > STDOUT_FILENO) close(fd);
  setenv("TERM", "xterm-256color", 1);
}

[[noreturn]] void runBody(const std::function<int()>& body) {
  try {
    _exit(body());
  } catch (const TerminalLost& lost) {
    if (lost.signal != 0) PosixTerminal::endBySignal(lost.signal);  // as the game's main does
    _exit(lost.exitStatus);
  } catch (...) {
    _exit(kChildCrashed);
  }
}

// A child process on the pty's slave; the body's return value is its exit status.
class Child {
 public:
  Child(Pty& pty, const std::function<int()>& body, bool controlling = true) : pty_(pty) {
    pid_ = fork();
    if (pid_ == 0) {
      close(pty.master());
      close(pty.observer());
      const rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);  // crash cases must not leave core files
      takeTerminal(pty.slaveName(), controlling);
      runBody(body);
    }
  }
  ~Child() {
    if (!status_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  pid_t pid() const { return pid_; }

  // The wait status once the child has ended, reading its output meanwhile unless told not
  // to; nullopt when it outlived the bound (it is then killed).
  std::optional<int> wait(bool readOutput = true) {
    const auto deadline = Steady::now() + kBound;
    while (!status_ && Steady::now() < deadline) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = status;
        break;
      }
      if (!readOutput || !pty_.drain(10)) {
        pollfd none{-1, 0, 0};
        poll(&none, 1, 10);
      }
    }
    if (status_) pty_.drainWritten();
    return status_;
  }

 private:
  Pty& pty_;
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// A body that runs a PosixTerminal, says "ready" and reads until 'q' (answering with what it read).
int readUntilQuit() {
  StyledTerminal terminal;
  terminal.write("ready");
  for (;;) {
    const std::string bytes = terminal.read(std::nullopt);
    if (bytes.find('q') != std::string::npos) return 0;
  }
}

class PosixTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override { before_ = pty_.settings(); }
  // Waits for the constructor's hidden cursor and the body's "ready", and checks raw mode.
  void expectStarted() {
    ASSERT_TRUE(pty_.waitFor(std::string(kHide) + "ready")) << pty_.output;
    expectRaw(pty_.settings());
  }
  void expectRestored() {
    EXPECT_TRUE(sameSettings(pty_.settings(), before_));
    EXPECT_NE(pty_.output.find(kRestore), std::string::npos) << pty_.output;
  }

  Pty pty_;
  termios before_{};
};

TEST_F(PosixTerminalTest, RawWhileAliveAndRestoredAfterDestruction) {
  Child child(pty_, readUntilQuit);
  expectStarted();
  pty_.type("q");
  const auto status = child.wait();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  expectRestored();
}

TEST_F(PosixTerminalTest, AGameThatChangedNoCursorPutsBackNoCursor) {
  Child child(pty_, [] {
    PosixTerminal terminal;
    terminal.write("ready");
    terminal.setRestoreBytes(kRestore);  // a line read: the cursor's look is the game's ...
    terminal.setRestoreBytes(kBaseRestore);  // ... and the game gave it back
    while (terminal.read(std::nullopt).find('x') == std::string::npos) {
    }
    std::abort();  // a crash: its handler restores
    return 0;
  });
  ASSERT_TRUE(pty_.waitFor(std::string(kHide) + "ready")) << pty_.output;
  pty_.type("x");
  child.wait();
  EXPECT_TRUE(sameSettings(pty_.settings(), before_));
  EXPECT_TRUE(pty_.output.ends_with(kBaseRestore)) << pty_.output;
  EXPECT_EQ(pty_.output.find(" q"), std::string::npos);
}

TEST_F(PosixTerminalTest, TypedBytesArriveUntranslated) {
  Child child(pty_, [] {
    StyledTerminal terminal;
    terminal.write("ready");
    std::string got;
    while (got.find('\r') == std::string::npos) got += terminal.read(std::nullopt);
    terminal.write("[" + got + "]");
    return 0;
  });
  expectStarted();
  // Ctrl+C, Ctrl+Z, Ctrl+S and CR must come through as bytes, not as signals, flow control or LF.
  pty_.type(std::string("a\x03\x1a\x13\x1b[A\xc3\xa4\r", 10));
  EXPECT_TRUE(pty_.waitFor(std::string("[a\x03\x1a\x13\x1b[A\xc3\xa4\r]", 12))) << pty_.output;
  const auto status = child.wait();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
}

TEST_F(PosixTerminalTest, ReadTimesOutEmptyWithoutSpinning) {
  Child child(pty_, [] {
    StyledTerminal terminal;
    terminal.write("ready");
    constexpr auto kWait = 300ms;
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const auto start = Steady::now();
    const bool emptyAtOnce = terminal.read(Duration::zero()).empty();
    const bool emptyAfterWait = terminal.read(kWait).empty();
    const bool waitedFully = Steady::now() - start >= kWait;
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    const auto cpu = [](const rusage& r) {
      return std::chrono::seconds(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
             std::chrono::microseconds(r.ru_utime.tv_usec + r.ru_stime.tv_usec);
    };
    // A busy loop would burn about the whole wait; a blocked ppoll burns next to nothing.
    const bool idle = cpu(after) - cpu(before) < kWait / 3;
    terminal.write(std::string("[") + (emptyAtOnce ? "E" : "e") + (emptyAfterWait ? "E" : "e") +
                   (waitedFully ? "W" : "w") + (idle ? "I" : "i") + "]");
    return 0;
  });
  expectStarted();
  EXPECT_TRUE(pty_.waitFor("[EEWI]")) << pty_.output;
  ASSERT_TRUE(child.wait());
}

class TerminatingSignal : public PosixTerminalTest, public ::testing::WithParamInterface<int> {};

// Every signal whose default action ends a process, but the crashes below and SIGKILL.
TEST_P(TerminatingSignal, RestoresAndEndsByTheSignal) {
  Child child(pty_, readUntilQuit);
  expectStarted();
  kill(child.pid(), GetParam());
  const auto status = child.wait();
  ASSERT_TRUE(status);
  ASSERT_TRUE(WIFSIGNALED(*status)) << *status;
  EXPECT_EQ(WTERMSIG(*status), GetParam());
  expectRestored();
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminatingSignal,
                         ::testing::Values(SIGTERM, SIGHUP, SIGINT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                                           SIGIO, SIGPWR, SIGSTKFLT, SIGRTMIN, SIGRTMIN + 1, SIGRTMAX));

// The state letter of /proc/<pid>/stat: 'S' while it sleeps in a call.
char processState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : '?';
}

// Nobody reads the terminal, so the game's write can never end; a termination signal must end
// the game anyway, modes put back and the waiting output given up for the restore bytes.
TEST_P(TerminatingSignal, EndsTheGameWhileItsOutputIsBlocked) {
  constexpr std::size_t kFlood = 1 << 20;  // far more than a pseudo-terminal holds
  Child child(pty_, [] {
    StyledTerminal terminal;
    terminal.write("ready");
    terminal.write(std::string(kFlood, 'x'));
    return 0;
  });
  expectStarted();
  const auto deadline = Steady::now() + kBound;
  while (processState(child.pid()) != 'S' && Steady::now() < deadline) {
    pollfd none{-1, 0, 0};
    poll(&none, 0, 5);
  }
  ASSERT_EQ(processState(child.pid()), 'S') << "the write never blocked";
  kill(child.pid(), GetParam());
  const auto status = child.wait(/*readOutput=*/false);
  ASSERT_TRUE(status) << "still blocked in its write";
  ASSERT_TRUE(WIFSIGNALED(*status)) << *status;
  EXPECT_EQ(WTERMSIG(*status), GetParam());
  EXPECT_TRUE(sameSettings(pty_.settings(), before_));
  EXPECT_TRUE(pty_.waitFor(kRestore)) << "the restore bytes came through";
  EXPECT_LT(pty_.output.size(), kFlood) << "the output that waited was given up";
}

class CrashSignal : public PosixTerminalTest, public ::testing::WithParamInterface<int> {};

TEST_P(CrashSignal, RestoresThenDiesByTheSignal) {
  const int sig = GetParam();
  Child child(pty_, [sig] {
    StyledTerminal terminal;
    terminal.write("ready");
    while (terminal.read(std::nullopt).find('x') == std::string::npos) {
    }
    if (sig == SIGABRT) std::abort();
    if (sig == SIGSEGV) {
      // A real fault, not only a raised signal.
      void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      *static_cast<volatile int*>(page) = 1;
    }
    std::raise(sig);
    return 0;
  });
  expectStarted();
  pty_.type("x");
  const auto status = child.wait();
  ASSERT_TRUE(status);
  ASSERT_TRUE(WIFSIGNALED(*status)) << *status;
  EXPECT_EQ(WTERMSIG(*status), sig);
  expectRestored();
}

INSTANTIATE_TEST_SUITE_P(Signals, CrashSignal, ::testing::Values(SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT));

TEST_F(PosixTerminalTest, ExitWithoutUnwindingStillRestores) {
  Child child(pty_, []() -> int {
    StyledTerminal terminal;
    terminal.write("ready");
    while (terminal.read(std::nullopt).find('x') == std::string::npos) {
    }
    std::exit(3);  // no destructor runs: only the last-resort hook can restore
  });
  expectStarted();
  pty_.type("x");
  const auto status = child.wait();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 3) << *status;
  expectRestored();
}

enum class HangUpNotice { Signal, SignalIgnored, NotControlling };

class ClosedTerminal : public PosixTerminalTest, public ::testing::WithParamInterface<HangUpNotice> {};

// With SIGHUP ignored (as under nohup), or on a terminal that is not the controlling one, the
// signal does not tell that the terminal is gone; the descriptor must.
TEST_P(ClosedTerminal, EndsTheReadAsHangUpWithoutSpinning) {
  const HangUpNotice notice = GetParam();
  Child child(
      pty_,
      [notice] {
        if (notice == HangUpNotice::SignalIgnored) signal(SIGHUP, SIG_IGN);
        return readUntilQuit();
      },
      notice != HangUpNotice::NotControlling);
  expectStarted();
  pty_.closeMaster();
  const auto status = child.wait();
  ASSERT_TRUE(status) << "the child still runs after its terminal closed";
  ASSERT_TRUE(WIFEXITED(*status)) << *status;
  EXPECT_EQ(WEXITSTATUS(*status), PosixTerminal::kHangUpStatus);
}

INSTANTIATE_TEST_SUITE_P(Notices, ClosedTerminal,
                         ::testing::Values(HangUpNotice::Signal, HangUpNotice::SignalIgnored,
                                           HangUpNotice::NotControlling));

TEST_F(PosixTerminalTest, WindowChangeEndsTheReadWithOneRedrawRequest) {
  Child child(pty_, [] {
    StyledTerminal terminal;
    const TerminalSize unknown = terminal.size();  // a fresh pty reports 0×0
    terminal.write("ready");
    std::string bytes = terminal.read(std::nullopt);
    const bool first = terminal.takeRedrawRequest();
    const bool second = terminal.takeRedrawRequest();
    const TerminalSize now = terminal.size();
    terminal.write("[" + std::to_string(unknown.cols) + "x" + std::to_string(unknown.rows) + " " + bytes + " " +
                   (first ? "1" : "0") + (second ? "1" : "0") + " " + std::to_string(now.cols) + "x" +
                   std::to_string(now.rows) + "]");
    return 0;
  });
  expectStarted();
  pty_.resize(100, 30);
  EXPECT_TRUE(pty_.waitFor("[80x25  10 100x30]")) << pty_.output;
  ASSERT_TRUE(child.wait());
}

TEST_F(PosixTerminalTest, LargeWriteArrivesWholeThroughInterruptions) {
  constexpr std::size_t kBytes = 256 * 1024;
  Child child(pty_, [] {
    StyledTerminal terminal;
    terminal.write("ready");
    std::string pattern(kBytes, '\0');
    for (std::size_t i = 0; i < kBytes; ++i) pattern[i] = static_cast<char>('a' + i % 26);
    terminal.write(pattern + "[end]");
    return 0;
  });
  expectStarted();
  const std::size_t start = pty_.output.find("ready") + 5;
  // Window changes while the write is blocked on a full buffer cut it into partial writes.
  for (unsigned short i = 0; pty_.output.find("[end]", start) == std::string::npos && i < 2000; ++i) {
    pty_.resize(static_cast<unsigned short>(80 + i % 2), 25);
    if (!pty_.drain(5)) break;
  }
  ASSERT_TRUE(pty_.waitFor("[end]"));
  const std::string got = pty_.output.substr(start, kBytes);
  ASSERT_EQ(got.size(), kBytes);
  for (std::size_t i = 0; i < kBytes; ++i) {
    ASSERT_EQ(got[i], static_cast<char>('a' + i % 26)) << "at byte " << i;
  }
  ASSERT_TRUE(child.wait());
}

TEST_F(PosixTerminalTest, UnusableReasonNamesWhatIsMissing) {
  Child child(pty_, [] {
    struct Case {
      const char* term;  // nullptr: unset
      const char* expectIn;  // nullptr: usable
    };
    const Case cases[] = {{nullptr, "TERM"}, {"", "TERM"}, {"dumb", "dumb"}, {"xterm", nullptr}, {"linux", nullptr}};
    std::string failures;
    for (const Case& c : cases) {
      if (c.term) setenv("TERM", c.term, 1);
      else unsetenv("TERM");
      const auto reason = PosixTerminal::unusableReason();
      const bool ok = c.expectIn ? reason && reason->find(c.expectIn) != std::string::npos &&
                                       reason->find('\n') == std::string::npos
                                 : !reason;
      if (!ok) failures += std::string(c.term ? c.term : "(unset)") + "=" + reason.value_or("usable") + ";";
    }
    setenv("TERM", "xterm", 1);
    const int notATerminal = open("/dev/null", O_RDWR);
    for (const auto& [fd, word] : {std::pair{STDIN_FILENO, "input"}, std::pair{STDOUT_FILENO, "output"}}) {
      const int saved = dup(fd);
      dup2(notATerminal, fd);
      const auto reason = PosixTerminal::unusableReason();
      dup2(saved, fd);
      close(saved);
      if (!reason || reason->find(word) == std::string::npos) failures += std::string(word) + "=" + reason.value_or("usable") + ";";
    }
    const std::string report = "[" + failures + "]";
    return ::write(STDOUT_FILENO, report.data(), report.size()) > 0 ? 0 : 1;
  });
  EXPECT_TRUE(pty_.waitFor("[]")) << pty_.output;
  ASSERT_TRUE(child.wait());
}

// Ctrl+Z and a stop sent from outside: the game hands the terminal back as it found it, stops,
// and on resume takes raw mode again and asks for a full redraw. The child here plays a job
// control shell: it puts the game in its own foreground process group and resumes it.
TEST_F(PosixTerminalTest, SuspendHandsTheTerminalBackAndResumesRaw) {
  constexpr int kBadGame = 1, kNotRestoredWhileStopped = 2, kWrongStopCount = 3;
  Child shell(pty_, [] {
    termios original{};
    tcgetattr(STDIN_FILENO, &original);
    sigset_t ttou;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, nullptr);  // a background shell may still hand the terminal on
    int go[2];
    if (pipe(go) != 0) return kChildCrashed;
    const pid_t game = fork();
    if (game == 0) {
      sigprocmask(SIG_UNBLOCK, &ttou, nullptr);
      setpgid(0, 0);
      char byte;
      if (::read(go[0], &byte, 1) != 1) _exit(kChildCrashed);
      runBody([] {
        StyledTerminal terminal;
        terminal.write("ready" + std::to_string(getpid()) + ";");
        for (;;) {
          const std::string bytes = terminal.read(std::nullopt);
          // A stop from outside is the caller's to make, as the console makes it.
          if (terminal.takeStopRequest()) terminal.suspend();
          if (bytes.empty()) terminal.write(std::string("[redraw=") + (terminal.takeRedrawRequest() ? "1" : "0") + "]");
          if (bytes.find('z') != std::string::npos) {
            terminal.suspend();
            terminal.write(std::string("[resumed redraw=") + (terminal.takeRedrawRequest() ? "1" : "0") + "]");
          }
          if (bytes.find('q') != std::string::npos) return 0;
        }
      });
    }
    setpgid(game, game);
    tcsetpgrp(STDIN_FILENO, game);
    if (::write(go[1], "g", 1) != 1) return kChildCrashed;
    int stops = 0;
    bool restoredWhileStopped = true;
    for (;;) {
      int status = 0;
      if (waitpid(game, &status, WUNTRACED) != game) return kChildCrashed;
      if (WIFSTOPPED(status)) {
        ++stops;
        termios now{};
        tcgetattr(STDIN_FILENO, &now);
        restoredWhileStopped = restoredWhileStopped && sameSettings(now, original);
        kill(game, SIGCONT);
        continue;
      }
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return kBadGame;
      if (!restoredWhileStopped) return kNotRestoredWhileStopped;
      return stops == 2 ? 0 : kWrongStopCount;
    }
  });
  ASSERT_TRUE(pty_.waitFor(std::string(kHide) + "ready")) << pty_.output;
  ASSERT_NE(pty_.output.find(';', pty_.output.find("ready")), std::string::npos);
  const pid_t game = std::stoi(pty_.output.substr(pty_.output.find("ready") + 5));
  expectRaw(pty_.settings());

  kill(game, SIGTSTP);
  ASSERT_TRUE(pty_.waitFor(std::string(kRestore) + std::string(kHide) + "[redraw=1]")) << pty_.output;
  expectRaw(pty_.settings());

  pty_.type("z");
  ASSERT_TRUE(pty_.waitFor(std::string(kRestore) + std::string(kHide) + "[resumed redraw=1]")) << pty_.output;
  expectRaw(pty_.settings());

  pty_.type("q");
  const auto status = shell.wait();
  ASSERT_TRUE(status);
  ASSERT_TRUE(WIFEXITED(*status)) << *status;
  EXPECT_EQ(WEXITSTATUS(*status), 0) << "1 game failed, 2 not restored while stopped, 3 wrong stop count";
  expectRestored();
}

// ---- The character set of the process's own locale, as read at start ----

// Sets LC_ALL for one test and puts back what was there.
class LocaleVariable {
 public:
  explicit LocaleVariable(const char* value) {
    if (const char* old = std::getenv("LC_ALL")) old_ = old;
    ::setenv("LC_ALL", value, 1);
  }
  ~LocaleVariable() {
    if (old_) {
      ::setenv("LC_ALL", old_->c_str(), 1);
    } else {
      ::unsetenv("LC_ALL");
    }
  }
  LocaleVariable(const LocaleVariable&) = delete;
  LocaleVariable& operator=(const LocaleVariable&) = delete;

 private:
  std::optional<std::string> old_;
};

TEST(LocaleCharset, TheProcessLocaleDecidesAndTheCLocaleComesBack) {
  struct Case {
    const char* lcAll;
    Charset want;
  };
  // C.UTF-8 is on every Debian system; the Latin-1 one here is not, so its name decides.
  const Case cases[] = {
      {"C.UTF-8", Charset::Utf8},
      {"C", Charset::Utf8},
      {"POSIX", Charset::Utf8},
      {"xx_XX.ISO-8859-1", Charset::Latin1},
      {"xx_XX.ISO-8859-15@euro", Charset::Latin9},
      {"xx_XX.KOI8-R", Charset::Ascii},
  };
  for (const Case& c : cases) {
    LocaleVariable lcAll(c.lcAll);
    EXPECT_EQ(PosixTerminal::localeCharset({{"LC_ALL", c.lcAll}}), c.want) << c.lcAll;
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C") << "names and paths stay bytes to the rest";
  }
}

}  // namespace
}  // namespace ruk

// The running costs of the game, each printed next to its budget. Run by hand; not a test.
//
//   ruk_bench [--round-seconds S] [path-to-ruk]
//
// The animated title's CPU is measured beside a bare sender's in 3 rounds of S seconds (60).
//
// CPU, start-up time and memory are measured on the real binary in a pseudo-terminal; bytes
// on the wire under the fake clock; rests on the real clock; the winners file in a temp dir.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "console/dissolve.hpp"
#include "support/harness.hpp"
#include "winners/winners_file.hpp"

#ifndef RUK_BINARY
#define RUK_BINARY "ruk"
#endif

namespace ruk::bench {
namespace {

using Seconds = std::chrono::duration<double>;
using Steady = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr double kStaticCpuBudget = 0.001;   // share of one core
constexpr double kAnimatedCpuBudget = 0.01;
// The animated title's CPU over that of a program that only makes its waits and writes: a small
// terminal library drawing the same cycle costs 1.2-1.5 times as much.
constexpr double kTitleOverSenderBudget = 1.15;
constexpr int kTitleRounds = 3;
constexpr double kTitleRoundSeconds = 60.0;
constexpr double kCallsPerPassBudget = 2.0;  // a write and a wait
constexpr double kBlinkingCpuBudget = 0.001;  // a wait that wakes only for the blink
// Bytes of one title logo cycle by colour encoding, on a terminal like xterm (back-colour erase).
constexpr std::size_t kTitleCycleBudget256 = 1860;
constexpr std::size_t kTitleCycleBudgetTrueColor = 2050;
constexpr std::size_t kTitleCycleBudget16 = 1690;
constexpr std::size_t kTitleCycleBudget120x40 = 1852;  // the exact floor at that offset is 1848
constexpr std::size_t kDissolveBudget = 8774;  // what the dissolve took before the renderer was planned by rows
constexpr double kRestErrorBudget = 1e-3;    // seconds
constexpr double kFirstFrameBudget = 5e-3;   // seconds
constexpr long kPeakRssBudgetKb = 4 * 1024;
constexpr long kFloodRssBudgetKb = 16 * 1024;  // whatever arrives: the type-ahead is bounded
constexpr std::size_t kFloodBytes = std::size_t{16} << 20;
// A reply to the question at start and a flood behind it, while the question is open.
constexpr std::size_t kQuestionFloodBytes = 141'000'000;
constexpr long kQuestionFloodRssBudgetKb = 20 * 1024;
constexpr std::uintmax_t kProgramSizeBudget = 512 * 1024;  // a Release build, not stripped

constexpr double kCpuWindow = 3.0;           // seconds per CPU figure
constexpr double kScreenTimeout = 15.0;      // seconds to wait for a screen to show
constexpr int kRests = 100;
constexpr int kFirstFrameRuns = 7;
constexpr int kRecords = 200;
constexpr int kFullCyclePasses = 26;         // 1..13..0: one title logo cycle

const char* const kTenNames = "Matti\r\nLiisa\r\nKalle\r\nSanna\r\nPekka\r\nTiina\r\nVille\r\nOona\r\nAnna\r\nEero\r\n";

void line(const std::string& what, const std::string& value, const std::string& budget, bool ok) {
  std::printf("%-44s %14s   %-16s %s\n", what.c_str(), value.c_str(), budget.c_str(),
              budget.empty() ? "" : (ok ? "ok" : "OVER"));
}

std::string fmt(const char* f, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, f, v);
  return buf;
}

std::string percent(double share) { return fmt("%.3f %%", share * 100.0); }

// --- the real binary in a pseudo-terminal ---------------------------------------------

class PtyChild {
 public:
  PtyChild(const std::string& binary, const fs::path& dir, const std::vector<std::string>& args = {}) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) fail("posix_openpt");
    const std::string slaveName = ptsname(master_);
    // Held open here as well: until the child has opened its side, a read of the master would
    // fail with EIO as if the child had gone.
    slave_ = open(slaveName.c_str(), O_RDWR | O_NOCTTY);
    if (slave_ < 0) fail("open the pty's slave");
    started_ = Steady::now();
    pid_ = fork();
    if (pid_ < 0) fail("fork");
    if (pid_ == 0) {
      close(master_);
      close(slave_);
      execChild(binary, dir, slaveName, args);
    }
  }
  ~PtyChild() {
    stop();
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  PtyChild(const PtyChild&) = delete;
  PtyChild& operator=(const PtyChild&) = delete;

  // Seconds from the fork to the first byte the child wrote.
  double firstByteSeconds() {
    while (output_.empty()) {
      if (!readFor(kScreenTimeout)) fail("no output from ruk");
    }
    return Seconds(firstByteAt_ - started_).count();
  }

  void send(std::string_view keys) {
    if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) fail("write to pty");
  }

  // Reads until `needle` shows up in the output written after `from`.
  void waitFor(std::string_view needle, std::size_t from) {
    const auto deadline = Steady::now() + Seconds(kScreenTimeout);
    while (output_.find(needle, from) == std::string::npos) {
      if (Steady::now() > deadline) fail("timed out waiting for \"" + std::string(needle) + "\"");
      readFor(0.05);
    }
  }
  // Sends `bytes` bytes of `key` as fast as the child takes them, reading its output meanwhile.
  void flood(char key, std::size_t bytes) {
    const std::string chunk(64 * 1024, key);
    const int flags = fcntl(master_, F_GETFL);
    fcntl(master_, F_SETFL, flags | O_NONBLOCK);  // the master is ours alone
    const auto deadline = Steady::now() + Seconds(kScreenTimeout * 4);
    for (std::size_t sent = 0; sent < bytes;) {
      if (Steady::now() > deadline) fail("the flood was not taken");
      pollfd pfd{master_, POLLOUT, 0};
      poll(&pfd, 1, 10);
      const ssize_t n = write(master_, chunk.data(), std::min(chunk.size(), bytes - sent));
      if (n > 0) sent += static_cast<std::size_t>(n);
      readFor(0);
    }
    fcntl(master_, F_SETFL, flags);
  }
  void sendAndWait(std::string_view keys, std::string_view needle) {
    const std::size_t from = output_.size();
    send(keys);
    waitFor(needle, from);
  }
  // Keeps reading the output (so the child never blocks on it) for `seconds`.
  void drain(double seconds) {
    const auto end = Steady::now() + Seconds(seconds);
    for (auto now = Steady::now(); now < end; now = Steady::now()) readFor(Seconds(end - now).count());
  }
  // The child's share of one core while `during` runs.
  double cpuShare(const std::function<void()>& during) {
    const double cpu0 = cpuSeconds();
    const auto t0 = Steady::now();
    during();
    const double cpu1 = cpuSeconds();
    return (cpu1 - cpu0) / Seconds(Steady::now() - t0).count();
  }

  // CPU time used so far: schedstat in nanoseconds where the kernel keeps it, else clock ticks.
  double cpuSeconds() const {
    const std::string proc = "/proc/" + std::to_string(pid_);
    std::ifstream sched(proc + "/schedstat");
    double ns = 0;
    if (sched >> ns) return ns / 1e9;
    std::ifstream stat(proc + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream rest(all.substr(all.rfind(')') + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
      if (i == 14) utime = std::stod(field);
      if (i == 15) stime = std::stod(field);
    }
    return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
  }

  pid_t pid() const { return pid_; }
  int master() const { return master_; }
  // Reads what is there now, without waiting.
  void readNow() {
    while (readFor(0)) {
    }
  }

  long peakRssKb() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string key;
    long kb = -1;
    while (status >> key) {
      if (key == "VmHWM:") status >> kb;
      else status.ignore(4096, '\n');
    }
    return kb;
  }

  // Ends the child; returns its ru_maxrss in KB.
  long stop() {
    if (pid_ <= 0) return maxRssKb_;
    kill(pid_, SIGTERM);
    int status = 0;
    rusage usage{};
    const auto deadline = Steady::now() + Seconds(5);
    while (wait4(pid_, &status, WNOHANG, &usage) == 0) {
      if (Steady::now() > deadline) kill(pid_, SIGKILL);
      readFor(0.01);
    }
    pid_ = -1;
    maxRssKb_ = usage.ru_maxrss;
    return maxRssKb_;
  }

  std::size_t size() const { return output_.size(); }

 private:
  [[noreturn]] static void fail(const std::string& what) {
    std::fprintf(stderr, "ruk_bench: %s (%s)\n", what.c_str(), std::strerror(errno));
    std::exit(1);
  }

  [[noreturn]] static void execChild(const std::string& binary, const fs::path& dir, const std::string& slaveName,
                                     const std::vector<std::string>& args) {
    setsid();
    const int slave = open(slaveName.c_str(), O_RDWR);  // becomes the controlling terminal
    if (slave < 0) _exit(126);
    ioctl(slave, TIOCSCTTY, 0);
    winsize ws{};
    ws.ws_row = kRows;
    ws.ws_col = kCols;
    ioctl(slave, TIOCSWINSZ, &ws);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    if (slave > 2) close(slave);
    if (chdir(dir.c_str()) != 0) _exit(126);
    char term[] = "TERM=xterm-256color";
    char lang[] = "LANG=C.UTF-8";
    char* env[] = {term, lang, nullptr};
    std::vector<char*> argv{const_cast<char*>(binary.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execve(binary.c_str(), argv.data(), env);
    _exit(127);
  }

  // Reads what comes within `seconds`; false when nothing came.
  bool readFor(double seconds) {
    pollfd pfd{master_, POLLIN, 0};
    const int ms = std::max(0, static_cast<int>(std::ceil(seconds * 1000.0)));
    if (poll(&pfd, 1, ms) <= 0) return false;
    char buf[65536];
    const ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return false;
    if (output_.empty()) firstByteAt_ = Steady::now();
    output_.append(buf, static_cast<std::size_t>(n));
    return true;
  }

  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  long maxRssKb_ = -1;
  std::string output_;
  Steady::time_point started_;
  Steady::time_point firstByteAt_;
};

struct TempDir {
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "ruk-bench-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::exit(1);
    path = tmpl;
    std::ofstream(path / "ruk.vek", std::ios::binary) << kTenNames;
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
};

// System calls of the animated title per pass, counted by strace attached for a while.
void systemCallsPerPass(PtyChild& child) {
  const std::string strace = "/usr/bin/strace";
  if (access(strace.c_str(), X_OK) != 0) {
    line("system calls per animated pass (strace)", "no strace", "<= 2", true);
    return;
  }
  const fs::path report = fs::temp_directory_path() / ("ruk-bench-strace-" + std::to_string(getpid()));
  const std::string pid = std::to_string(child.pid());
  const pid_t tracer = fork();
  if (tracer == 0) {
    const int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    dup2(devnull, 2);
    execl(strace.c_str(), "strace", "-c", "-p", pid.c_str(), "-o", report.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  child.drain(0.5);  // strace attached
  const auto t0 = Steady::now();
  child.drain(kCpuWindow);
  const double seconds = Seconds(Steady::now() - t0).count();
  kill(tracer, SIGINT);
  waitpid(tracer, nullptr, 0);
  std::ifstream in(report);
  std::string text, last;
  while (std::getline(in, text)) {
    if (text.find("total") != std::string::npos) last = text;
  }
  fs::remove(report);
  std::istringstream fields(last);
  double percentTime = 0, secs = 0;
  long usecs = 0, calls = -1;
  fields >> percentTime >> secs >> usecs >> calls;
  // strace counts from its attach to its end: the window plus the half second before it.
  const double passes = (seconds + 0.5) / Seconds(pauseDuration(20)).count();
  const double perPass = calls >= 0 ? static_cast<double>(calls) / passes : -1;
  line("system calls per animated pass (strace -c)", fmt("%.2f", perPass), "<= 2",
       perPass >= 0 && perPass <= kCallsPerPassBudget + 0.05);
}

std::string selfPath() {
  std::error_code ec;
  return fs::read_symlink("/proc/self/exe", ec).string();
}

// A program that only waits each pass's rest and writes each pass's bytes (none on a pass that
// draws nothing), over and over.
int sendLikeTheTitle(const std::vector<std::size_t>& passes) {
  // On a terminal set up as the game sets it: no output processing.
  termios raw{};
  if (tcgetattr(0, &raw) == 0) {
    cfmakeraw(&raw);
    tcsetattr(0, TCSANOW, &raw);
  }
  std::size_t most = 0;
  for (std::size_t bytes : passes) most = std::max(most, bytes);
  const std::string pass(most, 'x');
  const auto rest = std::chrono::duration_cast<std::chrono::nanoseconds>(pauseDuration(20));
  pollfd input{0, POLLIN, 0};
  sigset_t mask;
  sigemptyset(&mask);
  for (;;) {
    for (std::size_t bytes : passes) {
      const timespec timeout{0, static_cast<long>(rest.count())};
      if (ppoll(&input, 1, &timeout, &mask) != 0) return 0;
      if (bytes > 0 && write(1, pass.data(), bytes) < 0) return 0;
    }
  }
}

// What the title writes under the fake clock: its first frame, and each pass of its second
// logo cycle (the first frame aside, one cycle goes as every other).
struct TitleBytes {
  std::size_t first = 0;
  std::vector<std::size_t> passes;
  std::size_t cycle() const {
    std::size_t sum = 0;
    for (std::size_t bytes : passes) sum += bytes;
    return sum;
  }
};

TitleBytes titleBytes(const TerminalProfile& profile, TerminalSize window = {kCols, kRows}) {
  test::Harness h(profile);
  h.term.resize(window.cols, window.rows);
  const Duration pass = pauseDuration(20);
  TitleBytes bytes;
  std::vector<std::size_t> at(kFullCyclePasses + 1);
  // In the middle of each pass.
  h.term.at(pass / 2, [&] { bytes.first = h.term.output.size(); });
  for (int k = 0; k <= kFullCyclePasses; ++k) {
    h.term.at(pass * (kFullCyclePasses + k) + pass / 2, [&, k] { at[static_cast<std::size_t>(k)] = h.term.output.size(); });
  }
  h.term.horizon = pass * (2 * kFullCyclePasses + 2);
  h.run({SceneId::Title});
  for (std::size_t k = 0; k < kFullCyclePasses; ++k) bytes.passes.push_back(at[k + 1] - at[k]);
  return bytes;
}

std::string joined(const std::vector<std::size_t>& values) {
  std::string text;
  for (std::size_t v : values) text += (text.empty() ? "" : ",") + std::to_string(v);
  return text;
}

std::vector<std::size_t> splitSizes(std::string_view text) {
  std::vector<std::size_t> values;
  for (std::size_t at = 0; at <= text.size();) {
    const std::size_t comma = std::min(text.find(',', at), text.size());
    values.push_back(std::stoul(std::string(text.substr(at, comma - at))));
    at = comma + 1;
  }
  return values;
}

// Keeps reading every child's output for `seconds`, so that none blocks on it.
void drainAll(const std::vector<PtyChild*>& children, double seconds) {
  const auto end = Steady::now() + Seconds(seconds);
  std::vector<pollfd> fds;
  for (PtyChild* child : children) fds.push_back({child->master(), POLLIN, 0});
  for (auto now = Steady::now(); now < end; now = Steady::now()) {
    const int ms = std::max(1, static_cast<int>(std::ceil(Seconds(end - now).count() * 1000.0)));
    if (poll(fds.data(), fds.size(), ms) <= 0) continue;
    for (PtyChild* child : children) child->readNow();
  }
}

// The animated title and a program that only makes its waits and writes, run side by side, so
// that both meet the same machine at the same load; the ratio is what the game costs over the
// floor of any program that draws the cycle.
void titleBesideBareSender(const std::string& binary, const fs::path& dir, int rounds, double seconds) {
  const std::vector<std::size_t> passes = titleBytes(test::xtermProfile()).passes;
  PtyChild title(binary, dir);
  title.waitFor("VETTOLA", 0);
  PtyChild sender(selfPath(), dir, {"--send-like-the-title", joined(passes)});
  drainAll({&title, &sender}, 1.0);
  double titleSum = 0, senderSum = 0, lowest = 1e9, highest = 0;
  for (int round = 1; round <= rounds; ++round) {
    const double title0 = title.cpuSeconds(), sender0 = sender.cpuSeconds();
    const auto t0 = Steady::now();
    drainAll({&title, &sender}, seconds);
    const double wall = Seconds(Steady::now() - t0).count();
    const double titleShare = (title.cpuSeconds() - title0) / wall, senderShare = (sender.cpuSeconds() - sender0) / wall;
    titleSum += titleShare;
    senderSum += senderShare;
    const double ratio = titleShare / senderShare;
    lowest = std::min(lowest, ratio);
    highest = std::max(highest, ratio);
    line("round " + std::to_string(round) + " (" + fmt("%.0f s", seconds) + "): title / bare sender",
         percent(titleShare) + " / " + percent(senderShare), fmt("x %.2f", ratio), true);
  }
  const double ratio = titleSum / senderSum;
  line("CPU, animated title", percent(titleSum / rounds), "", true);
  line("  a bare sender of its waits and writes", percent(senderSum / rounds), "", true);
  line("  title / bare sender (rounds " + fmt("%.2f", lowest) + "-" + fmt("%.2f", highest) + ")", fmt("x %.2f", ratio),
       "<= x 1.15", ratio <= kTitleOverSenderBudget);
  systemCallsPerPass(title);
}

void realBinary(const std::string& binary, int rounds, double roundSeconds) {
  TempDir dir;

  const std::uintmax_t size = fs::file_size(binary);
  line("program size (not stripped)", std::to_string(size / 1024) + " KB", "< 512 KB", size < kProgramSizeBudget);

  std::vector<double> firsts;
  for (int i = 0; i < kFirstFrameRuns; ++i) {
    PtyChild child(binary, dir.path);
    firsts.push_back(child.firstByteSeconds());
  }
  std::sort(firsts.begin(), firsts.end());
  const double median = firsts[firsts.size() / 2];
  line("start to first frame (median of " + std::to_string(kFirstFrameRuns) + ")", fmt("%.2f ms", median * 1e3),
       "< 5 ms", median < kFirstFrameBudget);
  line("start to first frame (worst)", fmt("%.2f ms", firsts.back() * 1e3), "", true);

  {
    // The same cycle as under the fake clock, counted off the real loop's wire by time.
    PtyChild title(binary, dir.path);
    title.waitFor("VETTOLA", 0);
    title.drain(0.5);
    const std::size_t from = title.size();
    constexpr int kCycles = 2;
    title.drain(kCycles * kFullCyclePasses * Seconds(pauseDuration(20)).count());
    const std::size_t cycle = (title.size() - from) / kCycles;
    line("bytes per title logo cycle, real binary", std::to_string(cycle) + " B",
         "<= " + std::to_string(kTitleCycleBudget256) + " B", cycle <= kTitleCycleBudget256);
  }
  titleBesideBareSender(binary, dir.path, rounds, roundSeconds);

  PtyChild child(binary, dir.path);
  child.waitFor("VETTOLA", 0);
  child.sendAndWait("x", "LOPETA");
  const double menu = child.cpuShare([&] { child.drain(kCpuWindow); });
  line("CPU, animated main menu", percent(menu), "< 1 %", menu < kAnimatedCpuBudget);

  // Entry 3: the dissolve, then the static coming-games screen.
  child.send("\x1b[B");
  child.send("\x1b[B");
  child.drain(0.3);
  double dissolveWall = 0;
  const std::size_t beforeDissolve = child.size();
  const double dissolve = child.cpuShare([&] {
    const auto t0 = Steady::now();
    child.sendAndWait("\r", "tahansa!!");
    dissolveWall = Seconds(Steady::now() - t0).count();
  });
  line("CPU, dissolve (" + fmt("%.2f s", dissolveWall) + ")", percent(dissolve), "", true);
  child.drain(0.2);
  line("bytes, dissolve + next screen, real binary", std::to_string(child.size() - beforeDissolve) + " B", "",
       true);
  const double still = child.cpuShare([&] { child.drain(kCpuWindow); });
  line("CPU, static wait (coming-games screen)", percent(still), "< 0.1 %", still < kStaticCpuBudget);

  // Back to the menu, then a match up to the first turn screen.
  child.sendAndWait("a", "LOPETA");
  child.send("\x1b[A");
  child.send("\x1b[A");
  child.drain(0.3);
  child.sendAndWait("\r", "Tervetuloa");
  child.sendAndWait("x", "nimesi");
  child.sendAndWait("A\r", "hyv");
  // The second name screen reuses most cells of the first, and only changed cells go out:
  // wait on texts that are new where they stand.
  child.sendAndWait("x", "Psst!");
  child.send("B\r");
  child.drain(0.3);
  child.sendAndWait("x", "NAMEZ");
  child.sendAndWait("x", "GAME OF THE GAME");
  child.sendAndWait("x", "Valitse");
  child.drain(0.2);
  const double turn = child.cpuShare([&] { child.drain(kCpuWindow); });
  line("CPU, turn screen", percent(turn), "< 1 %", turn < kAnimatedCpuBudget);

  // The take dialog waits for its answer with the chosen row blinking.
  child.sendAndWait("5", "[1-5]");
  child.drain(0.2);
  const double dialog = child.cpuShare([&] { child.drain(kCpuWindow); });
  line("CPU, take dialog (its row blinking)", percent(dialog), "< 0.1 %", dialog < kBlinkingCpuBudget);

  const long hwm = child.peakRssKb();
  const long maxrss = child.stop();
  const long peak = std::max(hwm, maxrss);
  line("peak resident memory (VmHWM / ru_maxrss)", std::to_string(hwm) + "/" + std::to_string(maxrss) + " KB",
       "< 4096 KB", peak > 0 && peak < kPeakRssBudgetKb);

  // Keys far beyond the type-ahead at the animated menu, every one a pass of the logo.
  PtyChild flooded(binary, dir.path);
  flooded.waitFor("VETTOLA", 0);
  flooded.sendAndWait("x", "LOPETA");
  flooded.flood('x', kFloodBytes);
  flooded.sendAndWait("\x03", "*Break*");  // and Ctrl+C behind it still acts at once
  const long floodPeak = flooded.peakRssKb();
  line("peak resident memory, " + std::to_string(kFloodBytes >> 20) + " MB of keys at the menu",
       std::to_string(floodPeak) + " KB", "< 16384 KB", floodPeak > 0 && floodPeak < kFloodRssBudgetKb);

  // A reply that gives the question its longer bound, then bytes far beyond any answer while it
  // is open, and on after it.
  PtyChild asked(binary, dir.path);
  asked.waitFor("\x1b[c", 0);
  asked.send("\x1bP>|XTerm(379)\x1b\\");
  const auto floodStart = Steady::now();
  asked.flood('a', kQuestionFloodBytes);
  const double floodSeconds = Seconds(Steady::now() - floodStart).count();
  asked.sendAndWait("\x03", "*Break*");
  const long askedPeak = asked.peakRssKb();
  line(fmt("peak resident memory, a reply and %.0f MB", static_cast<double>(kQuestionFloodBytes) / 1e6) +
           fmt(" in %.1f s", floodSeconds),
       std::to_string(askedPeak) + " KB", "< 20480 KB", askedPeak > 0 && askedPeak < kQuestionFloodRssBudgetKb);
}

// --- bytes on the wire under the fake clock ---------------------------------------------

void fakeClockBytes() {
  struct Encoding {
    const char* name;
    ColorMode mode;
    std::size_t budget;
  };
  const Encoding encodings[] = {
      {"xterm-256color", ColorMode::Palette256, kTitleCycleBudget256},
      {"24-bit colour", ColorMode::TrueColor, kTitleCycleBudgetTrueColor},
      {"16 colours", ColorMode::Ansi16, kTitleCycleBudget16},
  };
  for (const Encoding& e : encodings) {
    const std::size_t cycle = titleBytes(test::xtermProfile(e.mode)).cycle();
    line(std::string("bytes per title logo cycle, ") + e.name, std::to_string(cycle) + " B",
         "<= " + std::to_string(e.budget) + " B", cycle > 0 && cycle <= e.budget);
  }
  {
    // In a larger window: the first frame one erase of it, the cycle erasing into the black.
    const TitleBytes small = titleBytes(test::xtermProfile()), large = titleBytes(test::xtermProfile(), {120, 40});
    line("bytes per title logo cycle, 120x40", std::to_string(large.cycle()) + " B",
         "<= " + std::to_string(kTitleCycleBudget120x40) + " B", large.cycle() <= kTitleCycleBudget120x40);
    line("title's first frame, 80x25 / 120x40", std::to_string(small.first) + " / " + std::to_string(large.first) + " B",
         "120x40 <= +10 %", large.first * 10 <= small.first * 11);
  }
  {
    // Each call through the terminal's seam is a system call on a real terminal.
    test::Harness h;
    const Duration pass = pauseDuration(20);
    int atStart = 0, atEnd = 0;
    const auto calls = [&] { return h.term.reads + h.term.writes + h.term.sizeQueries; };
    h.term.at(pass * kFullCyclePasses + pass / 2, [&] { atStart = calls(); });
    h.term.at(pass * (2 * kFullCyclePasses) + pass / 2, [&] { atEnd = calls(); });
    h.term.horizon = pass * (2 * kFullCyclePasses + 2);
    h.run({SceneId::Title});
    const double perPass = static_cast<double>(atEnd - atStart) / kFullCyclePasses;
    line("terminal calls per animated pass (fake clock)", fmt("%.2f", perPass), "<= 2",
         perPass <= kCallsPerPassBudget);
  }
  {
    // The program's own work per pass, the kernel left out: many cycles under the fake clock.
    test::Harness h;
    constexpr int kCycles = 1000;
    const Duration pass = pauseDuration(20);
    h.term.horizon = pass * (kCycles * kFullCyclePasses);
    const auto t0 = Steady::now();
    h.run({SceneId::Title});
    const double perPass = Seconds(Steady::now() - t0).count() / (kCycles * kFullCyclePasses);
    line("time per animated pass in the program (fake clock)", fmt("%.1f us", perPass * 1e6), "", true);
  }
  {
    test::Harness h;
    Console& c = h.console;
    // A full screen, so every cell the dissolve reaches changes.
    for (int row = 1; row <= kRows; ++row) {
      c.setColor(1 + row % 15, row % 8);
      c.locate(row, 1);
      c.put(std::string(kCols - (row == kRows ? 1 : 0), static_cast<char>('A' + row % 26)));
    }
    c.present();
    const std::size_t before = h.term.output.size();
    const Duration t0 = h.clock.now();
    dissolve(c);
    c.present();
    const std::size_t bytes = h.term.output.size() - before;
    line("bytes per dissolve (" + fmt("%.2f s virtual", Seconds(h.clock.now() - t0).count()) + ")",
         std::to_string(bytes) + " B", "<= " + std::to_string(kDissolveBudget) + " B", bytes <= kDissolveBudget);
  }
}

// --- rests on the real clock ----------------------------------------------------------

// A terminal with no input: waits sleep out their timeout, as on a quiet keyboard.
class QuietTerminal : public Terminal {
 public:
  void write(std::string_view) override {}
  std::string read(std::optional<Duration> timeout) override {
    if (!timeout) return "";
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(*timeout).count();
    const timespec ts{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    ppoll(nullptr, 0, &ts, nullptr);
    return "";
  }
  TerminalSize size() override { return {}; }
  bool takeRedrawRequest() override { return false; }
  void suspend() override {}
};

void rests() {
  QuietTerminal term;
  SystemClock clock;
  Console console(term, clock, ColorMode::Palette256);
  for (const Rest rest : {Rest::p20, Rest::p30}) {
    const double nominal = Seconds(pauseDuration(rest.n())).count();
    const std::string name = "p" + std::to_string(rest.n());
    std::vector<double> errors;
    for (int i = 0; i < kRests; ++i) {
      const auto t0 = Steady::now();
      console.pause(rest);
      errors.push_back(Seconds(Steady::now() - t0).count() - nominal);
    }
    double sum = 0, worst = 0;
    for (double e : errors) {
      sum += e;
      worst = std::max(worst, std::abs(e));
    }
    const double mean = sum / kRests;
    std::sort(errors.begin(), errors.end());
    line("rest \"" + name + "\" (" + fmt("%.1f ms", nominal * 1e3) + ") mean error", fmt("%+.3f ms", mean * 1e3),
         "within 1 ms", std::abs(mean) <= kRestErrorBudget);
    line("rest \"" + name + "\" median error", fmt("%+.3f ms", errors[errors.size() / 2] * 1e3), "", true);
    line("rest \"" + name + "\" worst error", fmt("%.3f ms", worst * 1e3), "within 1 ms", worst <= kRestErrorBudget);
  }
}

// --- the winners file ---------------------------------------------------------------------

void winnersFile() {
  TempDir dir;
  QuietTerminal term;
  SystemClock clock;
  Console console(term, clock, ColorMode::Palette256);
  Game game(console, winnersStore());
  game.winnersPath = (dir.path / "ruk.vek").string();
  double sum = 0, worst = 0;
  for (int i = 0; i < kRecords; ++i) {
    const auto t0 = Steady::now();
    recordWinner(game, "Voittaja" + std::to_string(i % 10));
    const double t = Seconds(Steady::now() - t0).count();
    sum += t;
    worst = std::max(worst, t);
  }
  line("recordWinner mean (load, shift, save, fsync)", fmt("%.3f ms", sum / kRecords * 1e3), "", true);
  line("recordWinner worst", fmt("%.3f ms", worst * 1e3), "", true);
  // Each record writes the whole file once, into a temporary file renamed over the old one.
  line("recordWinner bytes written (the whole file)", std::to_string(fs::file_size(game.winnersPath)) + " B", "",
       true);
}

// Notes how long the program went without looking at its input: the longest stretch.
class WatchedTerminal : public QuietTerminal {
 public:
  std::string read(std::optional<Duration> timeout) override {
    note();
    return QuietTerminal::read(timeout);
  }
  void start() {
    last_ = Steady::now();
    longest = 0;
  }
  void note() {
    const auto now = Steady::now();
    longest = std::max(longest, Seconds(now - last_).count());
    last_ = now;
  }
  double longest = 0;

 private:
  Steady::time_point last_ = Steady::now();
};

// A damaged or planted winners file far too long to read: the load must go on looking at the
// keyboard and the signals, and pass a sparse file's holes without reading them.
void longWinnersFiles() {
  constexpr off_t kLongBytes = off_t{256} << 20;
  constexpr off_t kSparseBytes = off_t{1} << 40;
  constexpr double kLookBudget = 0.1;
  constexpr double kSparseBudget = 1.0;
  TempDir dir;
  WatchedTerminal term;
  SystemClock clock;
  Console console(term, clock, ColorMode::Palette256);
  Game game(console, winnersStore());
  game.winnersPath = (dir.path / "long.vek").string();
  const auto loadSeconds = [&] {
    term.start();
    const auto t0 = Steady::now();
    try {
      loadWinners(game);
    } catch (const Failure&) {
      // "Input past end of file": one item, never ten.
    }
    term.note();
    return Seconds(Steady::now() - t0).count();
  };
  {
    std::ofstream out(game.winnersPath, std::ios::binary);
    const std::string block(1 << 20, 'A');
    for (off_t at = 0; at < kLongBytes; at += static_cast<off_t>(block.size())) out << block;
  }
  const double longSeconds = loadSeconds();
  line("load of 256 MiB without a separator", fmt("%.0f MB/s", static_cast<double>(kLongBytes) / longSeconds / 1e6), "",
       true);
  line("  longest stretch without a look at input", fmt("%.1f ms", term.longest * 1e3), "within 100 ms",
       term.longest <= kLookBudget);
  fs::resize_file(game.winnersPath, 0);
  fs::resize_file(game.winnersPath, static_cast<std::uintmax_t>(kSparseBytes));
  const double sparseSeconds = loadSeconds();
  line("load of a 1 TiB sparse file to its report", fmt("%.2f ms", sparseSeconds * 1e3), "within 1 s",
       sparseSeconds <= kSparseBudget);
}

}  // namespace
}  // namespace ruk::bench

int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "--send-like-the-title") {
    return ruk::bench::sendLikeTheTitle(ruk::bench::splitSizes(argv[2]));
  }
  double roundSeconds = ruk::bench::kTitleRoundSeconds;
  if (argc > 2 && std::string_view(argv[1]) == "--round-seconds") {
    roundSeconds = std::stod(argv[2]);
    argc -= 2;
    argv += 2;
  }
  const std::string binary = argc > 1 ? argv[1] : RUK_BINARY;
  std::printf("%-44s %14s   %-16s\n", "figure", "measured", "budget");
  ruk::bench::fakeClockBytes();
  ruk::bench::rests();
  ruk::bench::winnersFile();
  ruk::bench::longWinnersFiles();
  if (access(binary.c_str(), X_OK) == 0) {
    ruk::bench::realBinary(binary, ruk::bench::kTitleRounds, roundSeconds);
  } else {
    std::fprintf(stderr, "ruk_bench: no ruk binary at %s; pass its path\n", binary.c_str());
    return 1;
  }
  return 0;
}

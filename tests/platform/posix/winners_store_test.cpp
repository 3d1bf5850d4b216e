#include "platform/posix/winners_store.hpp"
#include "winners/winners_file.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "base/failure.hpp"
#include "support/failure_of.hpp"
#include "support/harness.hpp"
#include "support/winners_lines.hpp"

namespace ruk {
namespace {

using namespace std::string_literals;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using test::failureOf;
using test::endingWith;
using test::kTen;
using test::lines;
using test::repeat;
using test::startingWith;

// ---- Files ----

int gInjectedErrno = 0;

// A game on the real clock whose terminal never brings a key: waits for the lock take real
// time, as they do between games that run at once.
class QuietTerminal : public Terminal {
 public:
  void write(std::string_view) override {}
  std::string read(std::optional<Duration> timeout) override {
    std::this_thread::sleep_for(timeout.value_or(std::chrono::seconds(1)));
    return "";
  }
  TerminalSize size() override { return {}; }
  bool takeRedrawRequest() override { return false; }
  void suspend() override {}
};

struct RealTimeGame {
  explicit RealTimeGame(const fs::path& winners) { game.winnersPath = winners.string(); }
  QuietTerminal terminal;
  SystemClock clock;
  Console console{terminal, clock, ColorMode::Palette256};
  Game game{console, winnersStore()};
};

// Runs `body` in a child process; true when it returned true. The child's time is bounded, so
// a hang fails the test instead of stopping it.
bool inChild(const std::function<bool()>& body) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::alarm(20);
    bool ok = false;
    try {
      ok = body();
    } catch (...) {
    }
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A process that holds the lock of `folder` until released.
class LockHolder {
 public:
  explicit LockHolder(const fs::path& folder) {
    int ready[2];
    if (::pipe(ready) != 0 || ::pipe(release_) != 0) std::abort();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(release_[1]);
      const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
      if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
      (void)!::write(ready[1], "r", 1);
      char byte;
      (void)!::read(release_[0], &byte, 1);
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release_[0]);
    char byte = 0;
    held_ = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
  }
  ~LockHolder() { release(); }
  bool held() const { return held_; }
  void release() {
    if (pid_ <= 0) return;
    (void)!::write(release_[1], "x", 1);  // a byte, since a later child may hold the pipe open too
    ::close(release_[1]);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int release_[2] = {-1, -1};
  bool held_ = false;
};

class WinnersFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "ruk-winners-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    path = dir / "ruk.vek";
    h.game.winnersPath = path.string();
  }
  void TearDown() override {
    winnersFileCalls() = realWinnersFileCalls();
    std::error_code ignored;
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(dir);
  }

  void write(const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
  std::string read() const {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // What lies in the folder: no lock file, and no temporary file after a save.
  std::set<std::string> files() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
  }

  test::Harness h;
  fs::path dir;
  fs::path path;
};

TEST_F(WinnersFileTest, SaveThenLoadGivesTheSameNames) {
  h.game.winners = startingWith({"Virtanen, Matti", " Aino ", "\"Iso\" Kalle"});
  saveWinners(h.game);
  EXPECT_EQ(read(), formatWinners(h.game.winners));
  EXPECT_EQ(files(), std::set<std::string>{"ruk.vek"});

  test::Harness other;
  other.game.winnersPath = path.string();
  loadWinners(other.game);
  EXPECT_EQ(other.game.winners, h.game.winners);
}

TEST_F(WinnersFileTest, SaveKeepsTheModeAndWritesThroughALink) {
  fs::create_directory(dir / "real");
  const fs::path real = dir / "real" / "winners";
  std::ofstream(real, std::ios::binary) << lines(0, 10);
  ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
  fs::create_symlink(real, path);

  h.game.winners = startingWith({"Pekka"});
  saveWinners(h.game);
  EXPECT_TRUE(fs::is_symlink(path));
  EXPECT_EQ(read(), formatWinners(h.game.winners));
  struct stat info {};
  ASSERT_EQ(::stat(real.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
}

// In a sticky folder anyone may write in (a shared /tmp), a "ruk.vek" planted by another user
// must not lead the save to a file of the player's; the kernel's rule for links decides.
TEST_F(WinnersFileTest, ALinkIsFollowedOnlyWhereTheKernelsRuleWould) {
  if (::geteuid() != 0) GTEST_SKIP() << "links of other owners are made as root";
  constexpr uid_t kOther = 12345;
  const fs::path victim = dir / "victim";
  const struct {
    const char* what;
    mode_t folderMode;
    uid_t folderOwner;
    uid_t linkOwner;
    bool followed;
  } cases[] = {
      {"shared folder, another user's link", 01777, 0, kOther, false},
      {"shared folder, the player's own link", 01777, kOther, 0, true},
      {"shared folder, the folder owner's link", 01777, kOther, kOther, true},
      {"not sticky, another user's link", 0777, 0, kOther, true},
      {"sticky but not world-writable, another user's link", 01755, 0, kOther, true},
  };
  for (const auto& c : cases) {
    const fs::path shared = dir / "shared";
    fs::remove_all(shared);
    fs::create_directory(shared);
    std::ofstream(victim, std::ios::binary) << "precious\n";
    const fs::path link = shared / "ruk.vek";
    fs::create_symlink(victim, link);
    ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
    ASSERT_EQ(::chown(shared.c_str(), c.folderOwner, c.folderOwner), 0);
    ASSERT_EQ(::chmod(shared.c_str(), c.folderMode), 0);
    h.game.winnersPath = link.string();
    h.game.winners = kTen;
    const std::string message = failureOf([&] { saveWinners(h.game); });
    std::ifstream in(victim, std::ios::binary);
    const std::string now{std::istreambuf_iterator<char>(in), {}};
    if (c.followed) {
      EXPECT_EQ(message, "(no failure)") << c.what;
      EXPECT_EQ(now, lines(0, 10)) << c.what;
    } else {
      EXPECT_EQ(message, "Path/File access error") << c.what;
      EXPECT_EQ(now, "precious\n") << c.what << ": the file the link points to is untouched";
      EXPECT_TRUE(fs::is_symlink(link)) << c.what;
    }
  }
}

TEST_F(WinnersFileTest, RecordWinnerShiftsDownAndKeepsTen) {
  write(lines(0, 9) + "Ahti");  // the tenth line without its CR LF
  recordWinner(h.game, "Pekka");
  EXPECT_EQ(h.game.winners, startingWith({"Pekka"}));
  EXPECT_EQ(read(), "Pekka\r\n" + lines(0, 9)) << "the old tenth is gone";

  recordWinner(h.game, "Anna");
  EXPECT_EQ(read(), "Anna\r\nPekka\r\n" + lines(0, 8));
  EXPECT_EQ(files(), std::set<std::string>{"ruk.vek"}) << "no lock file is made";
}

TEST_F(WinnersFileTest, LoadFailures) {
  EXPECT_EQ(failureOf([&] { loadWinners(h.game); }), "File not found");
  EXPECT_EQ(failureOf([&] { recordWinner(h.game, "Pekka"); }), "File not found");
  EXPECT_FALSE(fs::exists(path)) << "the file is never created before it is read";

  write(lines(0, 9));
  EXPECT_EQ(failureOf([&] { recordWinner(h.game, "Pekka"); }), "Input past end of file");
  EXPECT_EQ(read(), lines(0, 9)) << "a failed load leaves the file unchanged";
}

size_t gBytesRead = 0;

// From now on the reads of the winners file add up their bytes in gBytesRead.
void countBytesRead() {
  gBytesRead = 0;
  winnersFileCalls().read = [](int fd, void* buffer, size_t size) {
    const ssize_t n = ::read(fd, buffer, size);
    if (n > 0) gBytesRead += static_cast<size_t>(n);
    return n;
  };
}

// Ten names and a 2 GiB tail of nothing: the load reads the names, not the tail.
TEST_F(WinnersFileTest, TheLoadReadsOnlyAsFarAsItsTenItems) {
  constexpr off_t kTail = off_t{2} << 30;
  write(lines(0, 10));
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(lines(0, 10).size()) + kTail), 0);  // sparse
  countBytesRead();
  loadWinners(h.game);
  EXPECT_EQ(h.game.winners, kTen);
  EXPECT_LE(gBytesRead, 8192u) << "a chunk or two";
}

// ---- Sparse and long files ----

// A file of `size` bytes holding `pieces` at their offsets and holes everywhere else.
struct SparseFile {
  off_t size;
  std::vector<std::pair<off_t, std::string>> pieces;

  void writeTo(const fs::path& path) const {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    for (const auto& [at, bytes] : pieces) {
      ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), at), static_cast<ssize_t>(bytes.size()));
    }
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
  }
  // The same bytes with the holes' NULs written out.
  std::string dense() const {
    std::string bytes(static_cast<size_t>(size), '\0');
    for (const auto& [at, piece] : pieces) bytes.replace(static_cast<size_t>(at), piece.size(), piece);
    return bytes;
  }
};

// Whether the file system in `folder` tells holes from data; where it does not, every byte of
// a sparse file is read, and only what is read can be checked.
bool holesAreTold(const fs::path& folder) {
#ifdef SEEK_DATA
  const fs::path probe = folder / "probe";
  const int fd = ::open(probe.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  const bool told = fd >= 0 && ::ftruncate(fd, 1 << 20) == 0 && ::lseek(fd, 0, SEEK_DATA) < 0 && errno == ENXIO;
  if (fd >= 0) ::close(fd);
  fs::remove(probe);
  return told;
#else
  (void)folder;
  return false;
#endif
}

// The names as one string, or the failure's report.
std::string outcome(const std::function<Winners()>& read) {
  try {
    std::string names;
    for (const std::string& name : read()) names += "[" + name + "]";
    return names;
  } catch (const Failure& failure) {
    return failure.what();
  }
}

// A hole is skipped, not read, and the names come out as from the same bytes written out:
// wherever a hole falls, its NULs count as the item rules count any NULs.
TEST_F(WinnersFileTest, AHoleReadsAsItsNulBytesWithoutBeingRead) {
  constexpr off_t kHole = 1 << 20;
  const std::string rest = lines(1, 10);
  const std::pair<const char*, SparseFile> cases[] = {
      {"inside a name", {2 * kHole, {{0, "Ai"}, {kHole, "no\r\n" + rest}}}},
      {"inside a quoted name", {2 * kHole, {{0, "\"Ai"}, {kHole, "no\"\r\n" + rest}}}},
      {"after a closing quote", {2 * kHole, {{0, "\"Aino\""}, {kHole, ",Eero\r\n" + rest}}}},
      {"between a LF and a CR", {2 * kHole, {{0, "Ai\n"}, {kHole, "\r\nno\r\n" + rest}}}},
      {"between a CR and a LF", {2 * kHole, {{0, "Aino\r"}, {kHole, "\n" + rest}}}},
      {"at the start", {2 * kHole, {{kHole, lines(0, 10)}}}},
      {"at the end, after nine names", {kHole, {{0, lines(0, 9)}}}},
      {"after ten names", {kHole, {{0, lines(0, 10)}}}},
      {"between holes, an item of blanks", {3 * kHole, {{kHole, "  "}, {2 * kHole - 1, "\r\n" + rest}}}},
      {"only holes", {kHole, {}}},
  };
  const bool told = holesAreTold(dir);
  for (const auto& [what, file] : cases) {
    file.writeTo(path);
    countBytesRead();
    const std::string dense = file.dense();
    const auto load = [&] {
      loadWinners(h.game);
      return h.game.winners;
    };
    EXPECT_EQ(outcome(load), outcome([&] { return parseWinners(dense); })) << what;
    if (told) {
      EXPECT_LE(gBytesRead, 4 * 8192u) << what << ": a hole was read";
    }
  }
}

// A terabyte of nothing ends at once: no byte of it is read.
TEST_F(WinnersFileTest, ATerabyteOfHolesIsPastTheEndAtOnce) {
  if (!holesAreTold(dir)) GTEST_SKIP() << "the file system here does not tell holes from data";
  SparseFile{off_t{1} << 40, {}}.writeTo(path);
  countBytesRead();
  EXPECT_EQ(failureOf([&] { recordWinner(h.game, "Pekka"); }), "Input past end of file");
  EXPECT_EQ(gBytesRead, 0u);
}

test::VirtualClock* gDiskClock = nullptr;

// A long file on a slow disk (each chunk takes a millisecond): Ctrl+C during the load acts at
// once, and the folder's lock is let go.
TEST_F(WinnersFileTest, CtrlCEndsALongLoadAtOnce) {
  constexpr size_t kFileBytes = 8 << 20;  // 2048 chunks: two seconds
  write(std::string(kFileBytes, 'A'));
  gDiskClock = &h.clock;
  gBytesRead = 0;
  winnersFileCalls().read = [](int fd, void* buffer, size_t size) {
    gDiskClock->advance(1ms);
    const ssize_t n = ::read(fd, buffer, size);
    if (n > 0) gBytesRead += static_cast<size_t>(n);
    return n;
  };
  h.term.typeAt(1s, "\x03");
  EXPECT_THROW(recordWinner(h.game, "Pekka"), BreakRequested);
  EXPECT_GE(h.clock.now(), 1s);
  EXPECT_LT(h.clock.now(), 1s + 100ms) << "at once";
  EXPECT_LT(gBytesRead, kFileBytes);
  const int folder = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(folder, 0);
  EXPECT_EQ(::flock(folder, LOCK_EX | LOCK_NB), 0) << "the lock is still held";
  ::close(folder);
  EXPECT_EQ(read(), std::string(kFileBytes, 'A'));
}

TEST_F(WinnersFileTest, ADirectoryNamedLikeTheFileIsAnAccessError) {
  fs::create_directory(path);
  EXPECT_EQ(failureOf([&] { loadWinners(h.game); }), "Path/File access error");
  h.game.winners = kTen;
  EXPECT_EQ(failureOf([&] { saveWinners(h.game); }), "Path/File access error");
  EXPECT_TRUE(fs::is_directory(path));
  EXPECT_EQ(files(), std::set<std::string>{"ruk.vek"});
}

// Opened for reading as a file is, a FIFO would wait for a writer for good.
TEST_F(WinnersFileTest, AFifoNamedLikeTheFileIsAnAccessErrorAndNoHang) {
  ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
  EXPECT_EQ(failureOf([&] { recordWinner(h.game, "Pekka"); }), "Path/File access error");
  h.game.winners = kTen;
  EXPECT_EQ(failureOf([&] { saveWinners(h.game); }), "Path/File access error");
  EXPECT_EQ(fs::status(path).type(), fs::file_type::fifo);
  EXPECT_EQ(files(), std::set<std::string>{"ruk.vek"});
}

TEST_F(WinnersFileTest, AReadOnlyFileIsNotReplaced) {
  write(lines(0, 10));
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);  // refused by its mode bits even as root
  EXPECT_EQ(failureOf([&] { recordWinner(h.game, "Pekka"); }), "Path/File access error");
  EXPECT_EQ(read(), lines(0, 10));
  EXPECT_EQ(files(), std::set<std::string>{"ruk.vek"});
}

// Names beside the winners file that someone else made: none of them is followed, created
// through or taken for the save's own, and the save goes on.
TEST_F(WinnersFileTest, NamesPlantedBesideTheFileChangeNothing) {
  const fs::path elsewhere = dir / "elsewhere";
  const std::string pid = std::to_string(::getpid());
  const struct {
    const char* what;
    std::function<void()> plant;
    std::set<std::string> left;  // besides ruk.vek
  } cases[] = {
      {"a link at the old lock file's name", [&] { fs::create_symlink(elsewhere, dir / "ruk.vek.lock"); },
       {"ruk.vek.lock"}},
      {"a directory at the old lock file's name", [&] { fs::create_directory(dir / "ruk.vek.lock"); },
       {"ruk.vek.lock"}},
      {"the hundred temporary names the game's pid once gave",
       [&] {
         for (int i = 0; i < 100; ++i) std::ofstream(dir / ("ruk.vek.tmp." + pid + "." + std::to_string(i))) << "x";
       },
       {}},
      {"a link at a temporary name of the game's pid",
       [&] { fs::create_symlink(elsewhere, dir / ("ruk.vek.tmp." + pid + ".0")); }, {}},
  };
  for (const auto& c : cases) {
    for (const std::string& name : files()) fs::remove_all(dir / name);
    write(lines(0, 10));
    c.plant();
    recordWinner(h.game, "Pekka");
    EXPECT_EQ(read(), "Pekka\r\n" + lines(0, 9)) << c.what;
    EXPECT_FALSE(fs::exists(elsewhere)) << c.what << ": nothing made through a link";
    std::set<std::string> left = c.left;
    left.insert("ruk.vek");
    EXPECT_EQ(files(), left) << c.what;
  }
}

pid_t aPidThatIsGone() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

TEST_F(WinnersFileTest, TemporaryFilesOfGamesThatNoLongerRunAreRemovedAtTheNextSave) {
  write(lines(0, 10));
  const std::string gone = "ruk.vek.tmp." + std::to_string(aPidThatIsGone()) + ".3f2a9c";
  const std::string running = "ruk.vek.tmp." + std::to_string(::getppid()) + ".77aa01";
  std::ofstream(dir / gone) << "half a save";
  std::ofstream(dir / running) << "a save going on";
  std::ofstream(dir / "ruk.vek.tmpfile") << "not the game's";
  recordWinner(h.game, "Pekka");
  EXPECT_EQ(files(), (std::set<std::string>{"ruk.vek", running, "ruk.vek.tmpfile"}));
}

enum class Call { Open, Write, Fsync, Rename, Access, Flock };

// Opens of the winners file and its temporary file fail; the folder's (the lock) does not.
int failingFileOpen(const char* p, int flags, mode_t mode) {
  if (fs::path(p).filename().string().starts_with("ruk.vek")) return errno = gInjectedErrno, -1;
  return ::open(p, flags, mode);
}

void inject(Call call, int err) {
  gInjectedErrno = err;
  WinnersFileCalls& calls = winnersFileCalls();
  switch (call) {
    case Call::Open:
      calls.open = failingFileOpen;
      break;
    case Call::Write:
      // errno 0: the disk takes nothing, a write that makes no progress.
      calls.write = [](int, const void*, size_t) -> ssize_t {
        if (gInjectedErrno == 0) return 0;
        return errno = gInjectedErrno, -1;
      };
      break;
    case Call::Fsync:
      calls.fsync = [](int) { return errno = gInjectedErrno, -1; };
      break;
    case Call::Rename:
      calls.rename = [](const char*, const char*) { return errno = gInjectedErrno, -1; };
      break;
    case Call::Access:
      calls.access = [](const char*, int) { return errno = gInjectedErrno, -1; };
      break;
    case Call::Flock:
      calls.flock = [](int, int operation) {
        if (operation & LOCK_UN) return 0;
        return errno = gInjectedErrno, -1;
      };
      break;
  }
}

TEST_F(WinnersFileTest, ErrnoMapsToTheReports) {
  struct Case {
    bool saving;
    Call call;
    int err;
    const char* message;
  };
  const Case cases[] = {
      {false, Call::Open, ENOENT, "File not found"},
      {false, Call::Open, EIO, "File not found"},
      {false, Call::Open, EMFILE, "File not found"},
      {false, Call::Open, EACCES, "Path/File access error"},
      {false, Call::Open, EPERM, "Path/File access error"},
      {false, Call::Open, EISDIR, "Path/File access error"},
      {false, Call::Open, EROFS, "Path/File access error"},
      {false, Call::Open, EBUSY, "Permission denied"},
      {false, Call::Open, ETXTBSY, "Permission denied"},
      {false, Call::Open, EAGAIN, "Permission denied"},
      {true, Call::Access, EACCES, "Path/File access error"},
      {true, Call::Access, EROFS, "Path/File access error"},
      {true, Call::Access, ETXTBSY, "Permission denied"},
      {true, Call::Open, EACCES, "Path/File access error"},
      {true, Call::Open, EPERM, "Path/File access error"},
      {true, Call::Open, EROFS, "Path/File access error"},
      {true, Call::Open, EBUSY, "Permission denied"},
      {true, Call::Open, EMFILE, "Too many files"},
      {true, Call::Open, ENFILE, "Too many files"},
      {true, Call::Open, ENOSPC, "Too many files"},
      {true, Call::Open, EDQUOT, "Too many files"},
      {true, Call::Write, ENOSPC, "Disk full"},
      {true, Call::Write, EDQUOT, "Disk full"},
      {true, Call::Write, EFBIG, "Disk full"},
      {true, Call::Write, 0, "Disk full"},
      {true, Call::Fsync, EIO, "Disk full"},
      {true, Call::Fsync, ENOSPC, "Disk full"},
      {true, Call::Rename, EACCES, "Path/File access error"},
      {true, Call::Rename, EBUSY, "Permission denied"},
      {true, Call::Rename, ENOSPC, "Too many files"},
      // A folder that cannot be locked is never saved into unlocked.
      {true, Call::Flock, ENOLCK, "Permission denied"},
      {true, Call::Flock, EINVAL, "Permission denied"},
  };
  write(lines(0, 10));
  for (const Case& c : cases) {
    inject(c.call, c.err);
    h.game.winners = startingWith({"Pekka"});
    const std::string message = c.saving ? failureOf([&] { saveWinners(h.game); })
                                         : failureOf([&] { loadWinners(h.game); });
    winnersFileCalls() = realWinnersFileCalls();
    const std::string what = std::string(c.saving ? "save " : "load ") + std::strerror(c.err);
    EXPECT_EQ(message, c.message) << what;
    EXPECT_EQ(read(), lines(0, 10)) << what << ": the old file stays whole";
    EXPECT_EQ(files(), std::set<std::string>{"ruk.vek"}) << what << ": the temporary file is gone";
  }
}

TEST_F(WinnersFileTest, ARealShortWriteIsDiskFullAndKeepsTheOldFile) {
  write(lines(0, 10));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    constexpr rlim_t kFileSizeLimitBytes = 16;  // the first write stops short of the 70 bytes
    const rlimit limit{kFileSizeLimitBytes, kFileSizeLimitBytes};
    ::signal(SIGXFSZ, SIG_IGN);
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(10);
    h.game.winners = startingWith({"Pekka"});
    try {
      saveWinners(h.game);
      ::_exit(11);
    } catch (const Failure& failure) {
      ::_exit(std::string_view(failure.what()) == "Disk full" ? 0 : 12);
    } catch (...) {
      ::_exit(13);
    }
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10 setrlimit, 11 saved, 12 other failure, 13 other error";
  EXPECT_EQ(read(), lines(0, 10));
  EXPECT_EQ(files(), std::set<std::string>{"ruk.vek"});
}

// ---- The lock ----

// The wait for a lock another process holds: Ctrl+C ends it at once; a holder that never lets
// go ends it after about ten seconds as a sharing violation; the file is untouched either way.
TEST_F(WinnersFileTest, AHeldLockEndsTheWaitOnCtrlCOrAfterTenSeconds) {
  write(lines(0, 10));
  LockHolder holder(dir);
  ASSERT_TRUE(holder.held());

  h.term.typeAt(2s, "\x03");
  EXPECT_THROW(recordWinner(h.game, "Pekka"), BreakRequested);
  EXPECT_GE(h.clock.now(), 2s);
  EXPECT_LT(h.clock.now(), 2s + 100ms) << "at once";

  test::Harness patient;
  patient.game.winnersPath = path.string();
  patient.term.typeAt(1h, "x");  // the script goes on, the wait does not
  EXPECT_EQ(failureOf([&] { recordWinner(patient.game, "Pekka"); }), "Permission denied");
  EXPECT_GE(patient.clock.now(), 10s);
  EXPECT_LT(patient.clock.now(), 11s);
  EXPECT_EQ(read(), lines(0, 10));
  EXPECT_EQ(files(), std::set<std::string>{"ruk.vek"});
}

TEST_F(WinnersFileTest, ALockHeldForAMomentIsWaitedFor) {
  write(lines(0, 10));
  LockHolder holder(dir);
  ASSERT_TRUE(holder.held());
  h.term.at(500ms, [&] {
    EXPECT_EQ(read(), lines(0, 10)) << "nothing saved while the lock is held";
    holder.release();
  });
  recordWinner(h.game, "Pekka");
  EXPECT_GE(h.clock.now(), 500ms) << "the record did not wait for the lock";
  EXPECT_LT(h.clock.now(), 600ms) << "the lock was not taken soon after it was given back";
  EXPECT_EQ(read(), "Pekka\r\n" + lines(0, 9));
}

TEST_F(WinnersFileTest, GamesRecordingAtOnceLoseNoWinner) {
  constexpr int kGames = 9;
  write(lines(0, 10));
  int gate[2];
  ASSERT_EQ(::pipe(gate), 0);
  std::vector<pid_t> children;
  for (int i = 0; i < kGames; ++i) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(gate[1]);
      char byte;
      (void)::read(gate[0], &byte, 1);  // every game starts when the gate closes
      RealTimeGame g(path);
      try {
        recordWinner(g.game, "Pelaaja " + std::to_string(i));
        ::_exit(0);
      } catch (...) {
        ::_exit(1);
      }
    }
    children.push_back(child);
  }
  ::close(gate[0]);
  ::close(gate[1]);
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  loadWinners(h.game);
  std::set<std::string> recorded(h.game.winners.begin(), h.game.winners.begin() + kGames);
  std::set<std::string> expected;
  for (int i = 0; i < kGames; ++i) expected.insert("Pelaaja " + std::to_string(i));
  EXPECT_EQ(recorded, expected) << read();
  EXPECT_EQ(h.game.winners[kGames], kTen[0]);
  EXPECT_EQ(read(), formatWinners(h.game.winners));
  EXPECT_EQ(files(), std::set<std::string>{"ruk.vek"});
}

// Killed at any moment of a record, a game leaves the old file or the new one, whole; the
// next save leaves no temporary file behind.
TEST_F(WinnersFileTest, AKillAtAnyMomentLeavesTheOldFileOrTheNew) {
  constexpr int kKills = 200;
  write(lines(0, 10));
  const auto recordInAChild = [&](const std::string& name) {
    const pid_t child = ::fork();
    if (child == 0) {
      RealTimeGame g(path);
      try {
        recordWinner(g.game, name);
      } catch (...) {
      }
      ::_exit(0);
    }
    return child;
  };
  // The moments spread over what a whole record takes on this machine, start to exit.
  const auto start = std::chrono::steady_clock::now();
  const pid_t timed = recordInAChild("Timed");
  ASSERT_EQ(::waitpid(timed, nullptr, 0), timed);
  const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  std::mt19937 random(20261224);
  std::uniform_int_distribution<long long> delayMicros(0, whole.count() * 3 / 2);  // some after the end too
  int oldSeen = 0, newSeen = 0;
  for (int k = 0; k < kKills; ++k) {
    const std::string before = read();
    Winners after = parseWinners(before);
    std::rotate(after.rbegin(), after.rbegin() + 1, after.rend());
    after[0] = "Kill " + std::to_string(k);
    const pid_t child = recordInAChild(after[0]);
    ASSERT_GE(child, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
    ::kill(child, SIGKILL);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const std::string now = read();
    if (now == before) {
      ++oldSeen;
    } else {
      ASSERT_EQ(now, formatWinners(after)) << "kill " << k << ": neither the old file nor the new";
      ++newSeen;
    }
  }
  EXPECT_GT(oldSeen, 0);
  EXPECT_GT(newSeen, 0) << "no kill came after a save: the moments miss the record";
  recordWinner(h.game, "Last");
  EXPECT_EQ(files(), std::set<std::string>{"ruk.vek"});
}

// ---- A folder the player may not write in ----

// A shared install: the folder is not the player's, its "ruk.vek" may be written by all. There
// is no room for a temporary file, so the save rewrites the file itself.
TEST_F(WinnersFileTest, AWritableFileInAFolderThePlayerCannotWriteIsRewrittenInPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "the folder's owner is another user only as root";
  constexpr uid_t kNobody = 65534;
  write(lines(0, 10));
  ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
  ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);  // root's; readable, not writable, by the player
  const bool saved = inChild([&] {
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) return false;
    recordWinner(h.game, "Pekka");
    return true;
  });
  EXPECT_TRUE(saved);
  EXPECT_EQ(read(), "Pekka\r\n" + lines(0, 9));
  EXPECT_EQ(files(), std::set<std::string>{"ruk.vek"});
}

int gWritesBeforeFailing = 0;  // then one write fails; below 0, none does
int gSyncsBeforeFailing = 0;   // then one fsync fails; below 0, none does

// Through the calls: the temporary file cannot be made (the folder refuses it), and the rewrite
// fails part way, before the cut or after it; the old bytes are put back, the old length too,
// and the failure reported.
TEST_F(WinnersFileTest, AnInPlaceRewriteThatFailsPutsTheOldBytesBack) {
  write(lines(0, 10) + "and a tail beyond the ten names\r\n");
  const std::string old = read();
  const struct {
    const char* what;
    int goodWrites;
    int goodSyncs;
  } faults[] = {
      {"the first write", 0, -1},
      {"a write part way", 1, -1},
      {"the fsync after the cut", -1, 1},
  };
  for (const auto& fault : faults) {
    gWritesBeforeFailing = fault.goodWrites;
    gSyncsBeforeFailing = fault.goodSyncs;
    WinnersFileCalls& calls = winnersFileCalls();
    calls.open = [](const char* p, int flags, mode_t mode) {
      if (std::string_view(p).find(".tmp.") != std::string_view::npos) return errno = EACCES, -1;
      return ::open(p, flags, mode);
    };
    calls.write = [](int fd, const void* data, size_t size) -> ssize_t {
      if (gWritesBeforeFailing < 0) return ::write(fd, data, size);
      if (gWritesBeforeFailing-- > 0) return ::write(fd, data, std::min<size_t>(size, 7));
      return errno = ENOSPC, -1;
    };
    calls.fsync = [](int fd) {
      if (gSyncsBeforeFailing < 0 || gSyncsBeforeFailing-- > 0) return ::fsync(fd);
      return errno = EIO, -1;
    };
    EXPECT_EQ(failureOf([&] { recordWinner(h.game, "Pekka"); }), "Disk full") << fault.what;
    winnersFileCalls() = realWinnersFileCalls();
    EXPECT_EQ(read(), old) << fault.what;
    EXPECT_EQ(files(), std::set<std::string>{"ruk.vek"});
  }
  winnersFileCalls().open = [](const char* p, int flags, mode_t mode) {
    if (std::string_view(p).find(".tmp.") != std::string_view::npos) return errno = EACCES, -1;
    return ::open(p, flags, mode);
  };
  recordWinner(h.game, "Pekka");
  EXPECT_EQ(read(), "Pekka\r\n" + lines(0, 9)) << "rewritten and cut to the ten lines";
}

}  // namespace
}  // namespace ruk

/*
 * Tests the winners list from bytes to disk: parsing and formatting are checked on strings alone,
 * then loading, saving and recording run against a real file in a temporary folder. Most
 * expectations are built from one constant list of ten names, so a case spells out just the
 * entries that differ. System call failures come from swapping entries in the table behind
 * winnersFileCalls(), with the error number held in a global; that table outlives a test and has
 * to be restored after use. Cases that limit the process, might block or need several games at
 * once run in forked children, which report through their exit status.
 */
#include "records/winners_file.hpp"

#include <fcntl.h>
#include <signal.h>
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
#include <vector>

#include "console/failure.hpp"
#include "support/harness.hpp"

namespace ruk {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

// The names need no quoting, so lines(0, 10) is also exactly what formatWinners gives for them.
// The bytes 0x84 and 0x94 are ä and ö in code page 437.
const Winners kTen = {"V\x84in\x94", "Aino", "Ilmari", "Kyllikki", "Lemmink\x84inen",
                      "Joukahainen", "Marjatta", "Sampsa", "Tuulikki", "Ahti"};

// Names [from, to) of kTen, each followed by `end`.
std::string lines(size_t from, size_t to, std::string_view end = "\r\n") {
  // `to` is exclusive and may be at most 10. lines(0, 9) leaves out "Ahti", which makes it both
  // the nine-line file and the tail of the list after one new winner.
  std::string out;
  for (size_t i = from; i < to; ++i) out += kTen[i] + std::string(end);
  return out;
}

std::string repeat(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// `head`, then kTen from entry `from` on, up to ten entries.
Winners startingWith(const std::vector<std::string>& head, size_t from = 0) {
  // `from` must not exceed head.size(), or the last index passes the end of kTen. With two head
  // names and `from` 1, entry 2 is kTen[1] and entry 9 is kTen[8]. With one head name and `from` 0
  // the result is the list after a record: the new name, then kTen[0] to kTen[8].
  Winners w;
  for (size_t i = 0; i < w.size(); ++i) w[i] = i < head.size() ? head[i] : kTen[from + i - head.size()];
  return w;
}

Winners endingWith(const std::string& last) {
  Winners w = kTen;
  w[9] = last;
  return w;
}

// Turns the outcome into a string, so a missing failure shows up as a readable mismatch in
// EXPECT_EQ. Only Failure is caught; another exception type goes on to the test framework and
// fails the test.
std::string failureOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const Failure& failure) {
    return failure.what();
  }
  return "(no failure)";
}

// ---- Reading ----

struct ReadCase {
  const char* what;
  std::string file;
  Winners expected;
};

TEST(ParseWinners, ItemRules) {
  // An input that yields two items on its first line is followed by lines(1, 10): eleven items in
  // all, so kTen[9] is left unread and `from` is 1. The s suffix keeps the bytes after an embedded
  // NUL, which a plain literal would lose. "\x1A" stands apart from "Extra" because E is a hex
  // digit and would be taken into the escape.
  const ReadCase cases[] = {
      {"ten CR LF lines", lines(0, 10), kTen},
      {"tenth line without CR LF", lines(0, 9) + "Ahti", kTen},
      {"more than ten lines", lines(0, 10) + "Extra\r\nMore\r\n", kTen},
      {"empty lines are empty names", "Aino\r\n\r\n\r\nEero\r\n" + repeat("\r\n", 6),
       {"Aino", "", "", "Eero", "", "", "", "", "", ""}},
      {"a comma splits a line; the tenth line is not read", "Virtanen, Matti\r\n" + lines(1, 10),
       startingWith({"Virtanen", "Matti"}, 1)},
      {"LF-only lines run together", "Aino\nEero\r\n" + lines(1, 10),
       startingWith({"AinoEero"}, 1)},
      {"a CR right after a dropped LF is dropped too", "Ai\n\r\nno\r\n" + lines(1, 10),
       startingWith({"Aino"}, 1)},
      {"a lone CR ends an item", "Aino\rEero\r\n" + lines(2, 10),
       startingWith({"Aino", "Eero"}, 2)},
      {"outer blanks removed; a trailing tab kept", "   Aino  \r\n\t Eero\t \r\n" + lines(2, 10),
       startingWith({"Aino", "Eero\t"}, 2)},
      {"a quote inside an unquoted item stays", "Ai\"no\r\n" + lines(1, 10),
       startingWith({"Ai\"no"}, 1)},
      {"quoted: commas and inner blanks kept, blanks after it skipped",
       "  \" Virtanen, Matti \"  \r\n" + lines(1, 10), startingWith({" Virtanen, Matti "}, 1)},
      {"quoted: CR LF inside belongs to the item", "\"Aino\r\nEero\"\r\n" + lines(1, 10),
       startingWith({"Aino\r\nEero"}, 1)},
      {"quoted: a comma after it is consumed", "\"Aino\" ,Eero\r\n" + lines(2, 10),
       startingWith({"Aino", "Eero"}, 2)},
      {"quoted: no closing quote on its line takes lines in up to the next quote",
       "\"Aino\r\nEero\r\nIl\"mari\r\n" + lines(1, 10),
       startingWith({"Aino\r\nEero\r\nIl", "mari"}, 1)},
      {"quoted: the end of the file ends it", lines(0, 9) + "\"Ahti", kTen},
      {"NUL bytes dropped, quoted or not", "Ai\0no\r\n\"Ee\0ro\"\r\n"s + lines(2, 10),
       startingWith({"Aino", "Eero"}, 2)},
      {"Ctrl-Z ends the file", lines(0, 10) + "\x1A" + "Extra\r\n", kTen},
      {"Ctrl-Z inside the tenth line", lines(0, 9) + "Ah\x1A" "ti\r\n", endingWith("Ah")},
      {"cp437 bytes and case kept", "J\x84rvinen\r\nK\x94nk\x94\r\n\xC4\xDB\xFF\xE1\r\naINO\r\n" + lines(4, 10),
       startingWith({"J\x84rvinen", "K\x94nk\x94", "\xC4\xDB\xFF\xE1", "aINO"}, 4)},
  };
  for (const ReadCase& c : cases) {
    EXPECT_EQ(parseWinners(c.file), c.expected) << c.what;
  }
}

// The end of the file completes an item that has begun but cannot supply a new one: nine lines
// plus "Ahti" make ten names, nine lines plus blanks do not. Likewise the comma after "i" ends the
// ninth item without starting a tenth. An opening quote that never closes swallows the whole file
// as the first item, so the second is the one missing.
TEST(ParseWinners, EndBeforeTheTenthItemFails) {
  const std::pair<const char*, std::string> cases[] = {
      {"empty file", ""},
      {"nine lines", lines(0, 9)},
      {"nine lines and blanks", lines(0, 9) + "   "},
      {"nine items by commas", "a,b,c,d,e,f,g,h,i,"},
      {"ten LF-only lines form one item", lines(0, 10, "\n")},
      {"Ctrl-Z in the fifth line", lines(0, 4) + "\x1A" + lines(4, 10)},
      {"an opening quote that never closes", "\"" + lines(0, 10)},
  };
  for (const auto& [what, file] : cases) {
    try {
      parseWinners(file);
      // Non-fatal, so the remaining inputs are still tried when one of them parses.
      ADD_FAILURE() << what << ": no failure";
    } catch (const Failure& failure) {
      EXPECT_STREQ(failure.what(), "Input past end of file") << what;
      EXPECT_EQ(failure.location(), winners_location::kParse) << what;
    }
  }
}

TEST(ParseWinners, SuppliedFileHoldsTenPlainLines) {
  // Found relative to this source file's path, so the source tree has to be present when the test
  // runs.
  const fs::path path = fs::path(__FILE__).parent_path() / "../../data/ruk.vek";
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << path;
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  const Winners winners = parseWinners(bytes);
  // The comparison is on bytes, so an eleventh line, a missing last CR LF or needless quotes in
  // the file would show here even though the parser accepts them.
  EXPECT_EQ(formatWinners(winners), bytes) << "ten plain CR LF lines, read back as written";
  // UTF-8 would write the same two letters as C3 A4 and C3 B6, so this notices a data file that
  // has been converted by an editor.
  EXPECT_NE(bytes.find_first_of("\x84\x94"), std::string::npos) << "a cp437 \xC3\xA4 or \xC3\xB6";
}

// ---- Writing ----

TEST(FormatWinners, EntryForms) {
  // Quotes are added for a comma, a CR or LF, a leading blank or tab, or a trailing blank: the
  // things the reader would split on or strip. A quote in the middle of a name needs nothing,
  // because the reader gives it a meaning only at the start of an item.
  const std::pair<std::string, std::string> cases[] = {
      {"Aino", "Aino"},
      {"", ""},
      {"J\x84rvinen K\x94nk\x94", "J\x84rvinen K\x94nk\x94"},
      {"Kalle \"Iso\"", "Kalle \"Iso\""},
      {"Virtanen, Matti", "\"Virtanen, Matti\""},
      {" Aino", "\" Aino\""},
      {"Aino ", "\"Aino \""},
      {"\tAino", "\"\tAino\""},
      {"Aino\r\nEero", "\"Aino\r\nEero\""},
      {"Ai\nno", "\"Ai\nno\""},
      // A quoted item cannot hold a quote; a leading tab, which the reader strips, can.
      {"\"Iso\" Kalle", "\t\"Iso\" Kalle"},
      // Not storable exactly: NUL and Ctrl-Z are left out, an inner quote of a quoted name
      // becomes an apostrophe.
      {"Ai\0no"s, "Aino"},
      {"Ai\x1Ano", "Aino"},
      {"\"Iso\", Kalle", "\"'Iso', Kalle\""},
      {" \"Iso\"", "\" 'Iso'\""},
  };
  for (const auto& [name, entry] : cases) {
    // The other nine names are empty and each becomes a bare CR LF, hence the nine repeats in the
    // expected bytes.
    Winners w{};
    w[0] = name;
    EXPECT_EQ(formatWinners(w), entry + "\r\n" + repeat("\r\n", 9)) << name;
  }
  EXPECT_EQ(formatWinners(kTen), lines(0, 10)) << "plain names are written byte for byte";
}

// Exactly storable: no NUL or Ctrl-Z, and a double quote only in a name that needs no quoting
// (a leading one is carried by a tab).
bool storable(const std::string& name) {
  // The s suffix matters: without it the set would end at the NUL and be empty, and no name would
  // be rejected here.
  if (name.find_first_of("\0\x1A"s) != std::string::npos) return false;
  // Without a double quote in the name, quoting can carry everything else, including commas, line
  // ends and outer blanks.
  if (name.find('"') == std::string::npos) return true;
  // The name holds a quote at this point, so it is not empty and front() and back() are valid. A
  // trailing tab is not listed because the reader keeps it without quotes.
  return name.find_first_of(",\r\n") == std::string::npos && name.front() != ' ' &&
         name.front() != '\t' && name.back() != ' ';
}

TEST(FormatWinners, RandomNamesReadBackAsThemselves) {
  // Made up mainly of bytes the reader or writer treats specially, so that short names of up to
  // seven bytes often combine several rules.
  const std::string alphabet = "aZ .,\"\t\r\n\x84\x94\xFF\x1A"s + '\0';
  // The fixed seed repeats the same names on each run with a given standard library, so a reported
  // round can be found again.
  std::mt19937 random(1234);
  std::uniform_int_distribution<size_t> length(0, 7);
  std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
  int stored = 0;
  for (int round = 0; round < 3000; ++round) {
    Winners w;
    for (std::string& name : w) {
      name.clear();
      for (size_t n = length(random); n > 0; --n) name += alphabet[pick(random)];
    }
    Winners back;
    // Even a name that cannot be stored exactly must still fill one entry. If it split in two, the
    // names below it would shift; if it swallowed a line end, the parser would run out of items
    // and throw.
    ASSERT_NO_THROW(back = parseWinners(formatWinners(w))) << "round " << round;
    for (size_t i = 0; i < w.size(); ++i) {
      if (!storable(w[i])) continue;  // still one entry: its neighbours are checked
      ++stored;
      ASSERT_EQ(back[i], w[i]) << "round " << round << " entry " << i;
    }
  }
  // Guards against a test that passes by skipping: over a third of the 30000 names must really
  // have been compared.
  EXPECT_GT(stored, 10000) << "the alphabet should mostly give storable names";
}

// ---- Files ----

int gInjectedErrno = 0;

// Gives each test its own folder, a path in it and a Harness whose game uses that path. The file
// does not exist until a test writes it, which the missing-file cases depend on.
class WinnersFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so the string must be writable and `dir` is taken from it
    // only after the call.
    std::string pattern = (fs::temp_directory_path() / "ruk-winners-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    path = dir / "ruk.vek";
    h.game.winnersPath = path.string();
  }
  void TearDown() override {
    // The call table is shared by the whole process; restoring it here keeps an injected failure
    // out of the next test even when this one stopped at an assertion.
    winnersFileCalls() = realWinnersFileCalls();
    fs::remove_all(dir);
  }

  void write(const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
  std::string read() const {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // What lies in the folder besides the lock file: a failed save leaves no temporary file.
  std::set<std::string> files() const {
    // Comparing the result with {"ruk.vek"} checks two things at once: the winners file is there
    // and nothing else was left beside it.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
      const std::string name = entry.path().filename().string();
      if (name != "ruk.vek.lock") names.insert(name);
    }
    return names;
  }

  test::Harness h;
  fs::path dir;
  fs::path path;
};

TEST_F(WinnersFileTest, SaveThenLoadGivesTheSameNames) {
  // One name for each way of protecting an entry: quotes for the comma, quotes for the outer
  // blanks, and a leading tab for the name that starts with a quote.
  h.game.winners = startingWith({"Virtanen, Matti", " Aino ", "\"Iso\" Kalle"});
  saveWinners(h.game);
  EXPECT_EQ(read(), formatWinners(h.game.winners));
  EXPECT_EQ(files(), std::set<std::string>{"ruk.vek"});

  // A second game loads the file, so the names can only have come from disk.
  test::Harness other;
  other.game.winnersPath = path.string();
  loadWinners(other.game);
  EXPECT_EQ(other.game.winners, h.game.winners);
}

// A save that renamed a new file over the link would leave a plain file at `path`, and one that
// kept a new file's default mode would lose the 0600. Both are checked, the mode on the link's
// target.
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
  // The mask drops the file type bits and leaves the permission, set-id and sticky bits.
  EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST_F(WinnersFileTest, RecordWinnerShiftsDownAndKeepsTen) {
  write(lines(0, 9) + "Ahti");  // the tenth line without its CR LF
  recordWinner(h.game, "Pekka");
  EXPECT_EQ(h.game.winners, startingWith({"Pekka"}));
  EXPECT_EQ(read(), "Pekka\r\n" + lines(0, 9)) << "the old tenth is gone";

  // The second record starts from the file the first one wrote: "Tuulikki", kTen[8], now drops out
  // and "Sampsa" is last.
  recordWinner(h.game, "Anna");
  EXPECT_EQ(read(), "Anna\r\nPekka\r\n" + lines(0, 8));
}

TEST_F(WinnersFileTest, LoadFailures) {
  EXPECT_EQ(failureOf([&] { loadWinners(h.game); }), "File not found");
  // Recording reads the old list before it writes, so a missing file is reported instead of being
  // started afresh.
  EXPECT_EQ(failureOf([&] { recordWinner(h.game, "Pekka"); }), "File not found");
  EXPECT_FALSE(fs::exists(path)) << "the file is never created before it is read";

  write(lines(0, 9));
  EXPECT_EQ(failureOf([&] { recordWinner(h.game, "Pekka"); }), "Input past end of file");
  EXPECT_EQ(read(), lines(0, 9)) << "a failed load leaves the file unchanged";
}

// Neither a load nor a save may touch the directory; files() lists it under its own name, so the
// same set comparison applies.
TEST_F(WinnersFileTest, ADirectoryNamedLikeTheFileIsAnAccessError) {
  fs::create_directory(path);
  EXPECT_EQ(failureOf([&] { loadWinners(h.game); }), "Path/File access error");
  h.game.winners = kTen;
  EXPECT_EQ(failureOf([&] { saveWinners(h.game); }), "Path/File access error");
  EXPECT_TRUE(fs::is_directory(path));
  EXPECT_EQ(files(), std::set<std::string>{"ruk.vek"});
}

// Renaming over a file needs write permission on the folder, not on the file, so a save by
// replacement would succeed here unless the file's own mode were checked first.
TEST_F(WinnersFileTest, AReadOnlyFileIsNotReplaced) {
  write(lines(0, 10));
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);  // refused by its mode bits even as root
  EXPECT_EQ(failureOf([&] { recordWinner(h.game, "Pekka"); }), "Path/File access error");
  EXPECT_EQ(read(), lines(0, 10));
  EXPECT_EQ(files(), std::set<std::string>{"ruk.vek"});
}

enum class Call { Open, Write, Fsync, Rename, Access };

// Replaces one entry of the call table and leaves the others as they are, so the caller must
// restore the table before the next injection. The lambdas capture nothing and read gInjectedErrno
// when they are called.
void inject(Call call, int err) {
  gInjectedErrno = err;
  WinnersFileCalls& calls = winnersFileCalls();
  switch (call) {
    case Call::Open:
      // The assignment binds tighter than the comma: errno is set first, then -1 is returned, as a
      // failing system call does.
      calls.open = [](const char*, int, mode_t) { return errno = gInjectedErrno, -1; };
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
  }
}

TEST_F(WinnersFileTest, ErrnoMapsToTheReports) {
  struct Case {
    bool saving;
    Call call;
    int err;
    const char* message;
  };
  // The report depends on the step as well as on the error. EMFILE is "File not found" when
  // loading but "Too many files" when saving; ENOSPC is "Too many files" from open or rename but
  // "Disk full" from write or fsync.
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
  };
  // A complete file, so that the injected call is the only reason for a failure. It is written
  // once and must survive all the cases.
  write(lines(0, 10));
  for (const Case& c : cases) {
    inject(c.call, c.err);
    h.game.winners = startingWith({"Pekka"});
    const std::string message = c.saving ? failureOf([&] { saveWinners(h.game); })
                                         : failureOf([&] { loadWinners(h.game); });
    // Restored in each round, or the failures of earlier cases would pile up and hide the one
    // under test.
    winnersFileCalls() = realWinnersFileCalls();
    const std::string what = std::string(c.saving ? "save " : "load ") + std::strerror(c.err);
    EXPECT_EQ(message, c.message) << what;
    EXPECT_EQ(read(), lines(0, 10)) << what << ": the old file stays whole";
    EXPECT_EQ(files(), std::set<std::string>{"ruk.vek"}) << what << ": the temporary file is gone";
  }
}

TEST_F(WinnersFileTest, ARealShortWriteIsDiskFullAndKeepsTheOldFile) {
  write(lines(0, 10));
  // The size limit holds for the whole process, and lowering the hard limit as well cannot be
  // undone without privilege, so it is set in a child. With SIGXFSZ ignored, a write beyond the
  // limit returns EFBIG instead of killing the process.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // Each way out of the child is _exit, which skips TearDown; otherwise the child would delete the
  // folder the parent is about to check.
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
  // A child killed by a signal has no exit status, so this has to hold before WEXITSTATUS means
  // anything.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10 setrlimit, 11 saved, 12 other failure, 13 other error";
  EXPECT_EQ(read(), lines(0, 10));
  EXPECT_EQ(files(), std::set<std::string>{"ruk.vek"});
}

// The lock is the game's own addition: when its file cannot be had, the record goes on
// unlocked and reports only what the winners file itself gives.
TEST_F(WinnersFileTest, NoLockFileToBeHadStillRecords) {
  const auto recordsInAChild = [&] {
    const pid_t child = ::fork();
    if (child == 0) {
      ::alarm(10);  // a lock open that blocks must fail the test, not hang it
      try {
        recordWinner(h.game, "Pekka");
        ::_exit(0);
      } catch (...) {
        ::_exit(1);
      }
    }
    int status = 0;
    // True only when the child recorded and exited with 0. A failed fork gives -1 and so false,
    // and a child ended by the alarm counts as signalled, not exited.
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  };
  const fs::path lock = dir / "ruk.vek.lock";
  const struct {
    const char* what;
    std::function<void()> arrange;
  } cases[] = {
      {"a directory of that name", [&] { fs::create_directory(lock); }},
      {"a FIFO of that name", [&] { ASSERT_EQ(::mkfifo(lock.c_str(), 0644), 0); }},
      {"no free file handle", [&] { gInjectedErrno = EMFILE; }},
      {"the folder went away", [&] { gInjectedErrno = ENOENT; }},
  };
  for (const auto& c : cases) {
    write(lines(0, 10));
    // Clears what the previous case left under the lock's name, which may be a directory, before
    // the next arrangement. The error number is reset for the same reason, and both must come
    // before arrange().
    fs::remove_all(lock);
    gInjectedErrno = 0;
    c.arrange();
    winnersFileCalls().open = [](const char* p, int flags, mode_t mode) {
      // Only paths ending in ".lock" fail; the winners file and the temporary file go through to
      // the real open. The child inherits this entry because it is installed before the fork.
      if (gInjectedErrno != 0 && std::string_view(p).ends_with(".lock")) return errno = gInjectedErrno, -1;
      return ::open(p, flags, mode);
    };
    EXPECT_TRUE(recordsInAChild()) << c.what;
    winnersFileCalls() = realWinnersFileCalls();
    EXPECT_EQ(read(), "Pekka\r\n" + lines(0, 9)) << c.what;
  }
}

TEST_F(WinnersFileTest, GamesRecordingAtOnceLoseNoWinner) {
  // One fewer than the list holds, so exactly one old name must remain: a tenth place with
  // anything but kTen[0] means a record was lost or made twice.
  constexpr int kGames = 9;
  write(lines(0, 10));
  // The children block on the empty pipe until its last write end closes, then read end-of-file
  // together. Each child closes its own copy of the write end first, since otherwise its own read
  // would never return.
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
      try {
        // Each child has its own copy of the game, so the file on disk is all they share. Without
        // a lock around read and write, two games could start from the same list and the later
        // save would drop the earlier name.
        recordWinner(h.game, "Pelaaja " + std::to_string(i));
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
  // Compared as sets because the order in which the games get their turn is not fixed. The names
  // are all different, so a lost one leaves the set short.
  std::set<std::string> recorded(h.game.winners.begin(), h.game.winners.begin() + kGames);
  std::set<std::string> expected;
  for (int i = 0; i < kGames; ++i) expected.insert("Pelaaja " + std::to_string(i));
  EXPECT_EQ(recorded, expected) << read();
  EXPECT_EQ(h.game.winners[kGames], kTen[0]);
  EXPECT_EQ(read(), formatWinners(h.game.winners));
}

}  // namespace
}  // namespace ruk

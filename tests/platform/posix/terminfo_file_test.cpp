/*
 * Tests the reading of terminfo entries at four levels: the parser on bytes in memory, the list of
 * paths searched, the loading from disk, and the terminal profile built from what was loaded. The
 * parser tests start from entries kept as fixtures, first intact, then cut, patched or damaged at
 * random. The disk tests build a folder tree of their own under /tmp and reach it only through the
 * environment map they pass in. The last test goes one step further and looks at the bytes a
 * console sends with such a profile.
 */
#include "terminal/terminfo.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/posix/terminfo_file.hpp"
#include "support/harness.hpp"
#include "support/terminal_data.hpp"
#include "terminal/terminal_profile.hpp"

namespace ruk {
namespace {

using test::terminfoFixture;
using Text = std::optional<std::string>;

// Real entries as Debian 12 ships them (ncurses-base and ncurses-term 6.4, kitty-terminfo
// 0.26.5, foot-terminfo 1.13.1), copied into tests/terminal/terminfo; the values are what
// infocmp prints of them. xterm, rxvt-unicode-256color, xterm-kitty, linux, screen and mlterm are in
// the format with 16-bit numbers, the others in the one with 32-bit numbers; all of them carry
// extended capabilities.
struct EntryCase {
  const char* file;
  const char* firstName;
  bool bce;
  // The direct-color entry has 16777216 (2^24) here, which does not fit a 16-bit number, so that
  // row also shows that 32-bit numbers are read whole.
  int colors;
  bool rgb;  // RGB or Tc
  // An empty optional means that the entry must lack the capability; an empty string in its place
  // would not compare equal to that.
  Text khome, kEND5, kel, ss, se, cs, cr;
};

// The rows give the strings as stored, with parameters such as %p1%d unexpanded. A new row needs a
// fixture of the same name, and the cut test below runs over it too.
const EntryCase kEntries[] = {
    {"xterm", "xterm", true, 8, false, "\x1bOH", "\x1b[1;5F", {}, "\x1b[%p1%d q", "\x1b[2 q", "\x1b]12;%p1%s\x07", "\x1b]112\x07"},
    {"xterm-256color", "xterm-256color", true, 256, false, "\x1bOH", "\x1b[1;5F", {}, "\x1b[%p1%d q", "\x1b[2 q",
     "\x1b]12;%p1%s\x07", "\x1b]112\x07"},
    {"xterm-direct", "xterm-direct", true, 16777216, true, "\x1bOH", "\x1b[1;5F", {}, "\x1b[%p1%d q", "\x1b[2 q",
     "\x1b]12;%p1%s\x07", "\x1b]112\x07"},
    {"st-256color", "st-256color", true, 256, false, "\x1b[1~", {}, "\x1b[1;2F", "\x1b[%p1%d q", "\x1b[2 q", {}, {}},
    {"rxvt-unicode-256color", "rxvt-unicode-256color", true, 256, false, "\x1b[7~", "\x1b[8^", "\x1b[8^", {}, {}, {}, {}},
    {"xterm-kitty", "xterm-kitty", false, 256, true, "\x1bOH", "\x1b[1;5F", {}, {}, {}, {}, {}},
    {"alacritty", "alacritty", true, 256, false, "\x1bOH", "\x1b[1;5F", {}, "\x1b[%p1%d q", "\x1b[0 q",
     "\x1b]12;%p1%s\x07", "\x1b]112\x07"},
    {"foot", "foot", true, 256, true, "\x1bOH", "\x1b[1;5F", {}, "\x1b[%p1%d q", "\x1b[ q", "\x1b]12;%p1%s\x1b\\",
     "\x1b]112\x1b\\"},
    {"linux", "linux", true, 8, false, "\x1b[1~", {}, {}, {}, {}, {}, {}},
    {"screen", "screen", false, 8, false, "\x1b[1~", {}, {}, {}, {}, {}, {}},
    {"tmux-256color", "tmux-256color", false, 256, false, "\x1b[1~", "\x1b[1;5F", {}, "\x1b[%p1%d q", "\x1b[2 q",
     "\x1b]12;%p1%s\x07", "\x1b]112\x07"},
    {"mlterm", "mlterm", true, 8, false, "\x1bOH", "\x1b[1;5F", {}, {}, {}, {}, {}},
};

TEST(Terminfo, RealEntriesReadAsTheirCompilerWroteThem) {
  for (const EntryCase& c : kEntries) {
    SCOPED_TRACE(c.file);
    const std::optional<Terminfo> entry = parseTerminfo(terminfoFixture(c.file));
    // ASSERT leaves the whole test, not just this round of the loop, so the rows after a fixture
    // that fails to parse are not checked in that run.
    ASSERT_TRUE(entry);
    ASSERT_FALSE(entry->names().empty());
    EXPECT_EQ(entry->names().front(), c.firstName);
    EXPECT_EQ(entry->flag("bce"), c.bce);
    EXPECT_EQ(entry->number("colors"), c.colors);
    // Either name is enough, since entries announce direct color under one or the other.
    EXPECT_EQ(entry->has("RGB") || entry->has("Tc"), c.rgb);
    EXPECT_EQ(entry->string("kdch1"), "\x1b[3~");  // the one key all of them agree on
    EXPECT_EQ(entry->string("kbs"), "\x7f");
    EXPECT_EQ(entry->string("khome"), c.khome);
    EXPECT_EQ(entry->string("kEND5"), c.kEND5);
    EXPECT_EQ(entry->string("kel"), c.kel);
    EXPECT_EQ(entry->string("Ss"), c.ss);
    EXPECT_EQ(entry->string("Se"), c.se);
    EXPECT_EQ(entry->string("Cs"), c.cs);
    EXPECT_EQ(entry->string("Cr"), c.cr);
    EXPECT_FALSE(entry->has("nosuchcap"));
  }
}

// One entry serves for all three types: RGB is a flag in it, colors a number and kdch1 a string.
// Asking with the wrong type must give "absent", not a converted value.
TEST(Terminfo, CapabilitiesOfAnotherTypeAreNotReadAsThisOne) {
  const std::optional<Terminfo> entry = parseTerminfo(terminfoFixture("xterm-direct"));
  ASSERT_TRUE(entry);
  EXPECT_TRUE(entry->flag("RGB"));
  EXPECT_FALSE(entry->number("RGB"));
  EXPECT_FALSE(entry->string("RGB"));
  EXPECT_FALSE(entry->flag("colors"));
  EXPECT_FALSE(entry->string("colors"));
  EXPECT_FALSE(entry->number("kdch1"));
}

// A file cut anywhere is no entry, with one exception: cut just where the extended part
// begins, it is a whole entry of the older kind, without the extended capabilities.
TEST(Terminfo, EveryCutOfARealEntryIsRefusedButWhereTheExtendedPartBegins) {
  for (const EntryCase& c : kEntries) {
    SCOPED_TRACE(c.file);
    const std::string whole = terminfoFixture(c.file);
    const std::optional<Terminfo> full = parseTerminfo(whole);
    ASSERT_TRUE(full);
    int accepted = 0;
    // The bound leaves out the full size, so the intact file is not counted among the accepted
    // cuts.
    for (std::size_t size = 0; size < whole.size(); ++size) {
      const std::optional<Terminfo> cut = parseTerminfo(std::string_view(whole).substr(0, size));
      if (!cut) continue;
      SCOPED_TRACE(size);
      // Nearly every size is refused. The older part ends at one size, and if a pad byte follows
      // it for even alignment, the size one larger is whole as well; hence one or two.
      ++accepted;
      EXPECT_EQ(cut->names(), full->names());
      EXPECT_EQ(cut->number("colors"), full->number("colors"));
      EXPECT_EQ(cut->string("khome"), full->string("khome"));
      // Whatever names the full entry has in its extended part must be gone, while the standard
      // capabilities compared above stay the same.
      EXPECT_FALSE(cut->has("kEND5") || cut->has("Ss") || cut->has("Tc") || cut->has("RGB"));
    }
    EXPECT_GE(accepted, 1) << "the older part alone is a whole entry";
    EXPECT_LE(accepted, 2) << "at most the end of the older part and its pad byte";
  }
}

// Overwrites one 16-bit field, low byte first as terminfo stores it: 0x0433 becomes 33 04 and -1
// becomes FF FF. The string is taken by value, so the caller's fixture stays intact for the next
// case. Both at and at + 1 must lie inside the string.
std::string withShort(std::string bytes, std::size_t at, int value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
  return bytes;
}

TEST(Terminfo, BrokenHeadersAreRefused) {
  const std::string xterm = terminfoFixture("xterm");
  const std::string wide = terminfoFixture("xterm-256color");
  // The header is six 16-bit fields, 12 bytes: magic at 0, size of the names at 2, then the counts
  // of flags (4), numbers (6) and strings (8), and the size of the string table (10). Each patched
  // case spoils one field and leaves the rest valid. A names size of 5 ends the names after
  // "xterm", before any NUL; 30000 strings would need 60000 bytes for their offsets alone.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty", ""},
      {"header only", xterm.substr(0, 12)},
      {"wrong magic", withShort(xterm, 0, 0x0433)},
      {"byte-swapped magic", withShort(xterm, 0, 0x1A01)},
      {"no names", withShort(xterm, 2, 0)},
      {"names without their NUL", withShort(xterm, 2, 5)},
      {"negative flag count", withShort(xterm, 4, -1)},
      {"negative number count", withShort(wide, 6, -2)},
      {"string count beyond the file", withShort(xterm, 8, 30000)},
      {"string table beyond the file", withShort(wide, 10, 32767)},
      {"all zero", std::string(4096, '\0')},
      {"all ones", std::string(4096, '\xff')},
  };
  for (const auto& [what, bytes] : cases) {
    EXPECT_FALSE(parseTerminfo(bytes)) << what;
  }
}

// The rounds go in threes: random bytes, a real entry with one to four bytes overwritten, and the
// same damage followed by a cut. The seed is fixed, so a failing round comes back on every run.
TEST(Terminfo, RandomBytesAndRandomDamageNeverReadOutsideTheFile) {
  // Under the sanitizers this shows no read beyond the bytes; whatever is accepted answers
  // every question without harm.
  std::mt19937 rng(7);
  const std::string real = terminfoFixture("xterm-256color");
  for (int round = 0; round < 3000; ++round) {
    std::string bytes = real;
    if (round % 3 == 0) {
      bytes.assign(rng() % 600, '\0');
      for (char& b : bytes) b = static_cast<char>(rng());
      // The magic of the 32-bit format, 0x021E with its low byte first. Without it almost all
      // random input would be refused at the first field and the code behind it would hardly run.
      // Lengths start at 0, hence the size check.
      if (bytes.size() >= 2) bytes[0] = '\x1e', bytes[1] = '\x02';
    } else {
      for (int hits = 1 + static_cast<int>(rng() % 4); hits > 0; --hits) bytes[rng() % bytes.size()] = static_cast<char>(rng());
      // The remainder is below the current size, so at least one byte is cut off.
      if (round % 3 == 2) bytes.resize(rng() % bytes.size());
    }
    if (const std::optional<Terminfo> entry = parseTerminfo(bytes)) {
      for (const char* cap : {"bce", "colors", "kdch1", "kEND5", "Ss", "RGB", "Tc"}) {
        if (const Text s = entry->string(cap)) {
          // A string the parser returns must occur somewhere in the input; one put together from
          // memory beyond it would most likely not be found.
          EXPECT_NE(bytes.find(*s), std::string::npos) << cap;
        }
        (void)entry->has(cap);
      }
    }
  }
}

struct PathCase {
  const char* what;
  Environment env;
  std::string name;
  // When empty, no path at all may come back. Otherwise it may stop short of the full list, as the
  // check compares only that many leading paths.
  std::vector<std::string> first;  // the paths tried first, in order
};

TEST(TerminfoPaths, TheSystemsSearchOrder) {
  // Each folder gives two candidates: a subfolder named by the first character of the name, then
  // one named by that character's code in hex, 'x' being 78 and 'E' 45.
  const std::vector<std::string> systemDirs = {"/etc/terminfo/x/xterm", "/etc/terminfo/78/xterm", "/lib/terminfo/x/xterm",
                                               "/lib/terminfo/78/xterm", "/usr/share/terminfo/x/xterm",
                                               "/usr/share/terminfo/78/xterm"};
  const PathCase cases[] = {
      {"nothing set", {}, "xterm", systemDirs},
      {"all set",
       {{"TERMINFO", "/t"}, {"HOME", "/h"}, {"TERMINFO_DIRS", "/a:/b"}},
       "xterm",
       {"/t/x/xterm", "/t/78/xterm", "/h/.terminfo/x/xterm", "/h/.terminfo/78/xterm", "/a/x/xterm", "/a/78/xterm",
        "/b/x/xterm", "/b/78/xterm", "/etc/terminfo/x/xterm"}},
      {"an empty element is the system folders, in its place",
       {{"TERMINFO_DIRS", "/a::/b"}},
       "xterm",
       {"/a/x/xterm", "/a/78/xterm", "/etc/terminfo/x/xterm", "/etc/terminfo/78/xterm", "/lib/terminfo/x/xterm",
        "/lib/terminfo/78/xterm", "/usr/share/terminfo/x/xterm", "/usr/share/terminfo/78/xterm", "/b/x/xterm"}},
      {"each folder once", {{"TERMINFO", "/lib/terminfo"}, {"TERMINFO_DIRS", "/lib/terminfo"}}, "xterm",
       {"/lib/terminfo/x/xterm", "/lib/terminfo/78/xterm", "/etc/terminfo/x/xterm", "/etc/terminfo/78/xterm",
        "/usr/share/terminfo/x/xterm", "/usr/share/terminfo/78/xterm"}},
      {"empty TERMINFO and HOME count as unset", {{"TERMINFO", ""}, {"HOME", ""}}, "xterm", systemDirs},
      {"a capital's hex folder", {}, "Eterm", {"/etc/terminfo/E/Eterm", "/etc/terminfo/45/Eterm"}},
      {"a path is no terminal name", {}, "../../etc/passwd", {}},
      {"nor a hidden name", {}, ".hidden", {}},
      {"nor a name with a slash", {}, "x/y", {}},
      {"nor nothing", {}, "", {}},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> paths = terminfoPaths(c.name, c.env);
    if (c.first.empty()) {
      EXPECT_TRUE(paths.empty());
      continue;
    }
    // Must stay fatal: the next check steps that far into paths, which would run past the end of a
    // shorter list.
    ASSERT_GE(paths.size(), c.first.size());
    EXPECT_EQ(std::vector<std::string>(paths.begin(), paths.begin() + static_cast<std::ptrdiff_t>(c.first.size())), c.first);
    // Rows that expect just the system folders are checked for length too, so nothing may follow
    // those six paths.
    if (c.first == systemDirs) {
      EXPECT_EQ(paths.size(), systemDirs.size());
    }
  }
}

class TerminfoFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X's in place with the name it made.
    char pattern[] = "/tmp/ruk-terminfo-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  // remove_all deletes links themselves and not what they point to, so the FIFO link made below is
  // no problem here.
  void TearDown() override { std::filesystem::remove_all(root_); }

  // Here dir is a path below root_ that includes the file name; missing parent folders are made.
  // The stream is a temporary, closed at the end of its statement, so the file is complete before
  // the path is returned.
  std::string put(const std::string& dir, const std::string& bytes) {
    const std::filesystem::path path = root_ / dir;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  std::string dir(const char* name) const { return (root_ / name).string(); }

  std::filesystem::path root_;
};

// The four folders are searched in the order TERMINFO, HOME, TERMINFO_DIRS. The first two hold
// something that is no entry, and the search must go on past both. The entries in dirs and later
// have different first names, so the final check tells which one was taken.
TEST_F(TerminfoFiles, TheFirstFileThatReadsAsAnEntryIsTaken) {
  put("home/.terminfo/x/xterm", "not an entry at all");
  put("dirs/78/xterm", terminfoFixture("xterm-256color"));  // the hex-named folder
  put("later/x/xterm", terminfoFixture("xterm"));
  ASSERT_EQ(::mkfifo(dir("fifo").c_str(), 0600), 0);
  std::filesystem::create_directories(root_ / "first/x");
  // A plain open of a FIFO for reading blocks until somebody opens it for writing, and here nobody
  // does.
  std::filesystem::create_symlink(dir("fifo"), root_ / "first/x/xterm");  // must not hang the search
  const Environment env = {{"TERM", "xterm"},
                           {"TERMINFO", dir("first")},
                           {"HOME", dir("home")},
                           {"TERMINFO_DIRS", dir("dirs") + ":" + dir("later")}};
  const std::optional<Terminfo> entry = loadTerminfo(env);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->names().front(), "xterm-256color");
}

TEST_F(TerminfoFiles, NoEntryIsNoEntry) {
  // A whole entry followed by more bytes than any entry has: not read at all.
  put("big/r/ruk-test-term", terminfoFixture("xterm") + std::string(70000, '\0'));
  std::filesystem::create_directories(root_ / "dirs/r/ruk-test-term");  // a folder where the file should be
  // One call covers both bad candidates, the oversized file by TERMINFO and the folder by
  // TERMINFO_DIRS. The system folders are searched after them, so the test relies on no installed
  // entry having this name.
  EXPECT_FALSE(loadTerminfo({{"TERM", "ruk-test-term"}, {"TERMINFO", dir("big")}, {"TERMINFO_DIRS", dir("dirs")}}));
  EXPECT_FALSE(loadTerminfo({{"TERM", "ruk-test-term"}}));
  EXPECT_FALSE(loadTerminfo({}));
}

TEST_F(TerminfoFiles, TheProfileIsMadeFromTheEntryWhereTheSystemKeepsIt) {
  put("dirs/r/ruk-test-kitty", terminfoFixture("xterm-kitty"));
  const TerminalProfile found = detectProfile({{"TERM", "ruk-test-kitty"}, {"TERMINFO_DIRS", dir("dirs")}});
  // The kitty entry has only 256 in colors; its direct-color capability is what makes the mode
  // TrueColor. Without an entry, as below, the profile falls back to 16 colors and has no
  // underline cursor string.
  EXPECT_EQ(found.colorMode, ColorMode::TrueColor);
  const TerminalProfile none = detectProfile({{"TERM", "ruk-test-none"}, {"TERMINFO_DIRS", dir("dirs")}});
  EXPECT_EQ(none.colorMode, ColorMode::Ansi16);
  EXPECT_TRUE(none.cursorUnderline.empty());
}

// An entry planted where the search looks first, its cursor strings writing the clipboard
// (OSC 52) and the title (OSC 0).
TEST_F(TerminfoFiles, APlantedEntrySendsNoneOfItsBytes) {
  // The same entry goes where each environment below looks: terminfo for TERMINFO, and .terminfo
  // directly under root_, which serves as HOME.
  for (const char* folder : {"terminfo/r/ruk-hostile", ".terminfo/r/ruk-hostile"}) put(folder, terminfoFixture("ruk-hostile"));
  const Environment planted[] = {
      {{"TERM", "ruk-hostile"}, {"TERMINFO", dir("terminfo")}},
      {{"TERM", "ruk-hostile"}, {"HOME", root_.string()}},
  };
  for (const Environment& env : planted) {
    SCOPED_TRACE(env.rbegin()->first);
    test::Harness h(detectProfile(env));
    h.console.setColor(14, 1);
    std::string duringLine;
    // Runs at 10 ms, before the keys at 20 ms end the line, so the copy shows restoreBytes while
    // readLine is still waiting.
    h.term.at(std::chrono::milliseconds(10), [&] { duringLine = h.term.restoreBytes; });
    h.term.typeAt(std::chrono::milliseconds(20), "ok\r");
    EXPECT_EQ(h.console.readLine(), "ok");
    h.console.finish();
    for (const std::string& sent : {h.term.output, duringLine}) {
      // The bare words are searched for as well as the sequence openings, so a payload that
      // arrives without its introducer is also noticed.
      for (std::string_view hostile : {"\x1b]52", "\x1b]0;", "pwned", "owned"}) {
        EXPECT_EQ(sent.find(hostile), std::string::npos) << hostile;
      }
    }
  }
}

}  // namespace
}  // namespace ruk

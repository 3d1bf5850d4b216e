/*
 * Checks how the folder for the winners file is picked from two environment values, and how the
 * supplied copy gets into that folder. The fixture gives each test a temporary root with a
 * supplied file and a target folder that does not exist yet. The tests call prepareDataFolder and
 * then judge it by the bytes, names and modes left on disk. Two of them fork, so that a file-size
 * limit or a replaced write call stays in the child while the parent inspects the same folders.
 */
#include "winners/winners_place.hpp"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "platform/posix/data_folder.hpp"
#include "platform/posix/winners_store.hpp"
#include "support/harness.hpp"
#include "winners/winners_file.hpp"

namespace ruk {
namespace {

namespace fs = std::filesystem;

// Ten names, each closed by CR LF, with ä and ö as the single bytes 84 and 94, so a line-end or
// character-set conversion during the copy would show as a difference.
const std::string kSupplied = "Aino\r\nEero\r\nHelmi\r\nIlmari\r\nKaarina\r\nLauri\r\nMaija\r\nOnni\r\nPirjo\r\nV\x84in\x94\r\n";

TEST(DataFolder, FromTheEnvironment) {
  struct Case {
    const char* xdg;
    const char* home;
    std::optional<std::string> folder;
  };
  // An absolute first value wins, even without a home. Unset, empty or relative, it gives way to
  // the home value, which must be absolute too or there is no folder. "/x/data/" gives
  // "/x/data/ruk", without a doubled slash.
  const Case cases[] = {
      {"/x/data", "/home/a", "/x/data/ruk"},
      {"/x/data/", "/home/a", "/x/data/ruk"},
      {nullptr, "/home/a", "/home/a/.local/share/ruk"},
      {"", "/home/a", "/home/a/.local/share/ruk"},
      // Relative values are not to be trusted to mean the same folder from every start folder.
      {"data", "/home/a", "/home/a/.local/share/ruk"},
      {nullptr, "home/a", std::nullopt},
      {nullptr, "", std::nullopt},
      {nullptr, nullptr, std::nullopt},
      {"/x/data", nullptr, "/x/data/ruk"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dataFolder(c.xdg, c.home), c.folder)
        << "XDG_DATA_HOME=" << (c.xdg ? c.xdg : "(unset)") << " HOME=" << (c.home ? c.home : "(unset)");
  }
}

class PrepareDataFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "ruk-data-XXXXXX").string();
    // mkdtemp writes the final name over the X's in place, so root_ can take it from pattern only
    // afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    supplied_ = (root_ / "supplied.vek").string();
    write(supplied_, kSupplied);
    // Only the path is set here; none of its folders exist, so prepareDataFolder has four levels
    // to make.
    folder_ = (root_ / "home/.local/share/ruk").string();
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  static void write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Comparing the whole set of names also catches a temporary file left beside the copy.
  static std::set<std::string> names(const fs::path& folder) {
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) found.insert(entry.path().filename().string());
    return found;
  }
  std::string target() const { return folder_ + "/ruk.vek"; }

  fs::path root_;
  std::string supplied_;
  std::string folder_;
};

TEST_F(PrepareDataFolder, MakesTheFoldersAndAWholeCopy) {
  prepareDataFolder(folder_, supplied_);
  EXPECT_EQ(read(target()), kSupplied);
  EXPECT_EQ(names(folder_), std::set<std::string>{"ruk.vek"});
  for (const fs::path& made : {root_ / "home", root_ / "home/.local/share/ruk"}) {
    struct stat st {};
    ASSERT_EQ(::stat(made.c_str(), &st), 0);
    // The mask 077 covers all group and other bits: mode 0700 passes, 0755 leaves 055 and fails.
    EXPECT_EQ(st.st_mode & 077, 0u) << made << " is open to others";
  }
  // The next start finds the copy, with what the games since wrote into it, and keeps it.
  write(target(), "recorded since");
  prepareDataFolder(folder_, supplied_);
  EXPECT_EQ(read(target()), "recorded since");
}

TEST_F(PrepareDataFolder, LeavesWhatStandsAtTheNameAlone) {
  fs::create_directories(folder_);
  const fs::path elsewhere = root_ / "somebody-elses.txt";
  write(elsewhere, "keep me");
  fs::create_symlink(elsewhere, target());
  prepareDataFolder(folder_, supplied_);
  EXPECT_TRUE(fs::is_symlink(target()));
  EXPECT_EQ(read(elsewhere), "keep me");
  EXPECT_EQ(names(folder_), std::set<std::string>{"ruk.vek"});

  fs::remove(target());
  fs::create_symlink(root_ / "nothing-here", target());  // dangling: not followed to create it
  prepareDataFolder(folder_, supplied_);
  EXPECT_FALSE(fs::exists(root_ / "nothing-here"));
}

TEST_F(PrepareDataFolder, ACopyThatCannotBeReadLeavesNothing) {
  EXPECT_THROW(prepareDataFolder(folder_, (root_ / "missing.vek").string()), DataFolderError);
  // Listing a folder that does not exist throws, so this also requires that the folder itself was
  // made.
  EXPECT_TRUE(names(folder_).empty());
}

TEST_F(PrepareDataFolder, ACopyThatCannotBeWrittenWholeLeavesNothing) {
  // A file-size limit below the copy's size, in a child.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // Each path through the child ends in _exit, so it never returns into the test runner or removes
  // the shared root in TearDown.
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, writing past the limit fails as an error instead of killing the child.
    // Ten bytes hold "Aino\r\nEero", so the copy breaks off partway.
    const rlimit limit{10, 10};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(10);
    try {
      prepareDataFolder(folder_, supplied_);
    } catch (const DataFolderError& e) {
      ::_exit(std::string(e.what()).find(target()) != std::string::npos ? 0 : 11);
    } catch (...) {
      ::_exit(12);
    }
    ::_exit(13);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10 setrlimit, 11 the error names no path, 12 other error, 13 copied";
  EXPECT_TRUE(names(folder_).empty());
}

// A game killed in the middle of the first copy leaves its half copy under a temporary name of
// the winners file's, which the next save in the folder removes.
TEST_F(PrepareDataFolder, AHalfCopyLeftByAKilledGameGoesAtTheNextSave) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // SIGKILL cannot be caught, so no cleanup runs after the first write is attempted. The
    // replacement lives in the child's memory only; the parent's later copy and save use its own
    // calls.
    winnersFileCalls().write = [](int, const void*, size_t) -> ssize_t { return ::raise(SIGKILL); };
    prepareDataFolder(folder_, supplied_);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the copy was written without the calls";
  const std::set<std::string> left = names(folder_);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_TRUE(left.begin()->starts_with("ruk.vek.tmp.")) << *left.begin();

  prepareDataFolder(folder_, supplied_);
  test::Harness h;
  h.game.winnersPath = target();
  recordWinner(h.game, "Pekka");
  EXPECT_EQ(names(folder_), std::set<std::string>{"ruk.vek"});
}

TEST_F(PrepareDataFolder, RefusesAFolderOfAnotherUser) {
  // The effective user must be root here, so the other owner set below is sure to differ from it.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder to another user";
  fs::create_directories(folder_);
  ASSERT_EQ(::chown(folder_.c_str(), 65534, 65534), 0);
  try {
    prepareDataFolder(folder_, supplied_);
    FAIL() << "copied into a folder of another user";
  } catch (const DataFolderError& e) {
    EXPECT_NE(std::string(e.what()).find("another user"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(names(folder_).empty());
}

TEST_F(PrepareDataFolder, ReportsAFolderThatCannotBeMade) {
  // A plain file in the way stops even root, which missing permissions would not.
  write(root_ / "home", "a file where a folder should be");
  try {
    prepareDataFolder(folder_, supplied_);
    FAIL() << "no error";
  } catch (const DataFolderError& e) {
    EXPECT_NE(std::string(e.what()).find((root_ / "home").string()), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace ruk

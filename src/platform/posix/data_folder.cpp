#include "platform/posix/data_folder.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/platform.hpp"
#include "platform/posix/fd.hpp"
#include "platform/posix/new_file.hpp"
#include "platform/posix/program_path.hpp"

#ifndef RUK_SUPPLIED_FROM_PROGRAM
#define RUK_SUPPLIED_FROM_PROGRAM "../share/ruk/supplied-winners.vek"
#endif
// Where the build folder's game finds the supplied file in its source tree; none elsewhere.
#ifndef RUK_SOURCE_SUPPLIED_FROM_PROGRAM
#define RUK_SOURCE_SUPPLIED_FROM_PROGRAM ""
#endif

namespace ruk {

namespace fs = std::filesystem;

namespace {

constexpr mode_t kPrivateFolderMode = 0700;  // what the XDG rules ask of a folder they make
constexpr mode_t kCopyMode = 0644;
constexpr size_t kChunkBytes = 4096;
constexpr off_t kMaxSuppliedBytes = 1 << 20;  // ten names; anything near this is not ours

[[noreturn]] void fail(const std::string& what, const std::string& path, int error) {
  throw DataFolderError(what + " " + path + ": " + std::strerror(error));
}

bool absolute(const char* value) { return value != nullptr && value[0] == '/'; }

std::string homeFolder() {
  const char* home = std::getenv("HOME");
  if (absolute(home)) return home;
  const passwd* entry = ::getpwuid(::getuid());
  return entry != nullptr && absolute(entry->pw_dir) ? entry->pw_dir : "";
}

std::optional<fs::path> programFolder() {
  const std::optional<std::string> program = programPath();
  if (!program) return std::nullopt;
  return fs::path(*program).parent_path();
}

void makeFolders(const fs::path& folder) {
  fs::path partial;
  for (const fs::path& part : folder) {
    partial /= part;
    if (partial == partial.root_path()) continue;
    if (::mkdir(partial.c_str(), kPrivateFolderMode) != 0 && errno != EEXIST) {
      fail("cannot make the folder", partial, errno);
    }
  }
}

std::string readSupplied(const std::string& supplied) {
  const Fd in(::open(supplied.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) fail("cannot read", supplied, errno);
  std::string bytes;
  char chunk[kChunkBytes];
  for (;;) {
    const ssize_t got = ::read(in.get(), chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) fail("cannot read", supplied, errno);
    if (got == 0) return bytes;
    bytes.append(chunk, static_cast<size_t>(got));
    if (static_cast<off_t>(bytes.size()) > kMaxSuppliedBytes) fail("cannot read", supplied, EFBIG);
  }
}

// Writes the copy to a new file of its own beside "ruk.vek" and links it in only once it is
// whole. A game started at the same moment may have linked its copy first: that one stands.
void copyInto(const std::string& folder, const std::string& bytes) {
  const std::string target = folder + "/" + kWinnersFileName;
  int error = 0;
  const std::unique_ptr<NewFile> copy = NewFile::create(target, kCopyMode, error);
  if (!copy) fail("cannot make the winners file in", folder, error);
  error = copy->write(bytes);
  if (error == 0) error = copy->syncAndClose();
  if (error == 0) error = copy->placeUnlessThere(target);
  if (error != 0 && error != EEXIST) fail("cannot make the winners file", target, error);
  syncFolder(folder);
}

}  // namespace

std::optional<std::string> suppliedWinnersFile(const std::string& fromProgram) {
  const auto folder = programFolder();
  if (!folder) return std::nullopt;
  const fs::path supplied = (*folder / fromProgram).lexically_normal();
  struct stat st {};
  if (::stat(supplied.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return supplied.string();
}

std::optional<std::string> dataFolder(const char* xdgDataHome, const char* home) {
  if (absolute(xdgDataHome)) return (fs::path(xdgDataHome) / "ruk").lexically_normal().string();
  if (absolute(home)) return (fs::path(home) / ".local/share/ruk").lexically_normal().string();
  return std::nullopt;
}

void prepareDataFolder(const std::string& folder, const std::optional<std::string>& supplied) {
  makeFolders(folder);
  const Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) fail("cannot open the folder", folder, errno);
  struct stat st {};
  if (::fstat(dir.get(), &st) != 0) fail("cannot open the folder", folder, errno);
  if (st.st_uid != ::geteuid()) {
    throw DataFolderError("the folder " + folder + " belongs to another user");
  }
  if (::fstatat(dir.get(), kWinnersFileName, &st, AT_SYMLINK_NOFOLLOW) == 0) return;
  if (errno != ENOENT) fail("cannot look at", folder + "/" + kWinnersFileName, errno);
  // Gone since the game looked, with nothing to make it from: its load reports it.
  if (supplied) copyInto(folder, readSupplied(*supplied));
}

WinnersFacts winnersFacts() {
  WinnersFacts facts;
  // Installed first: an installed copy of a build's program may still see its source tree.
  for (const char* fromProgram : {RUK_SUPPLIED_FROM_PROGRAM, RUK_SOURCE_SUPPLIED_FROM_PROGRAM}) {
    if (*fromProgram != '\0' && !facts.supplied) facts.supplied = suppliedWinnersFile(fromProgram);
  }
  const std::string home = homeFolder();
  facts.dataFolder = dataFolder(std::getenv("XDG_DATA_HOME"), home.c_str());
  struct stat st {};
  // Anything at the name but nothing at all counts: its load reports what is wrong with it.
  facts.startFolderHasFile = ::lstat(kWinnersFileName, &st) == 0 || errno != ENOENT;
  if (facts.dataFolder) {
    facts.dataFolderHasFile = ::lstat((*facts.dataFolder + "/" + kWinnersFileName).c_str(), &st) == 0;
  }
  return facts;
}

void prepareWinnersPlace(const WinnersPlace& place) {
  if (place.inDataFolder()) prepareDataFolder(*place.dataFolder, place.supplied);
}

}  // namespace ruk

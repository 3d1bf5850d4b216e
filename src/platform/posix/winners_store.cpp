// The winners file on POSIX systems: read as the reader asks for it, watching the keyboard; a
// lock on its folder; a save through a new file renamed over the old one, or rewritten in place
// where only the file may be written; links followed only as the kernel's protected-symlinks
// rule would.

#include "platform/posix/winners_store.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <system_error>

#include "base/failure.hpp"
#include "platform/platform.hpp"
#include "platform/posix/fd.hpp"
#include "platform/posix/new_file.hpp"
#include "winners/winners_file.hpp"

namespace ruk {

namespace {

using namespace winners_report;

constexpr mode_t kNewFileMode = 0644;
constexpr mode_t kPermissionBits = 07777;
constexpr mode_t kAnyWriteBit = 0222;
constexpr size_t kReadChunkBytes = 4096;
// How often a load looks at the keyboard and the signals: Ctrl+C acts well within a blink, and
// one look (a poll with no wait) is cheap beside the chunks read meanwhile.
constexpr Duration kLoadInputEvery = std::chrono::milliseconds(20);
// An in-place rewrite keeps the old file this far to put it back: ten items at their bound and
// more. Of a longer (damaged or planted) file, the bytes past it that a cut took return as NULs,
// which the reader drops.
constexpr size_t kMaxKeptOldBytes = 1024 * 1024;
constexpr int kMaxLinkHops = 40;  // as many links as the kernel follows in one path

// ---- Files ----

// The report for a failed call: the access and busy errors are named alike on load and save;
// any other error gets `otherwise`.
const char* messageFor(int err, const char* otherwise) {
  switch (err) {
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      return kAccessError;
    case EBUSY:
    case ETXTBSY:
    case EAGAIN:
      return kPermissionDenied;
    default:
      return otherwise;
  }
}

const char* loadMessage(int err) { return messageFor(err, kFileNotFound); }

// Otherwise there was no free entry, handle or space to create the file.
const char* saveMessage(int err) { return messageFor(err, kTooManyFiles); }

std::string directoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// ---- Loading ----

// The file's bytes in chunks. Between chunks the load looks at the keyboard and the signals now
// and then, so a file that takes long to read (huge, or on a slow disk) never holds up Ctrl+C or
// a SIGTERM. A hole of a sparse file is not read at all: it comes as one NUL byte, which the item
// rules treat exactly as any run of NULs (they drop each one, and one ends a run of blanks or
// stands after a closing quote as a run would), so a file of a terabyte of holes ends at once.
class FileBytes : public ByteSource {
 public:
  FileBytes(std::unique_ptr<Fd> file, KeyWatch& watch)
      : file_(std::move(file)), fd_(file_->get()), watch_(watch), lastLook_(watch.now()) {}

  bool next(std::string& chunk) override {
    lookAtInput();
    if (passHole()) {
      chunk.assign(1, '\0');
      return true;
    }
    const off_t left = dataEnd_ - pos_;
    if (left == 0) {  // no data and no hole left: the end
      chunk.clear();
      return false;
    }
    chunk.resize(left < static_cast<off_t>(kReadChunkBytes) ? static_cast<size_t>(left) : kReadChunkBytes);
    for (;;) {
      const ssize_t n = winnersFileCalls().read(fd_, chunk.data(), chunk.size());
      if (n >= 0) {
        chunk.resize(static_cast<size_t>(n));
        pos_ += n;
        return n > 0;
      }
      const int err = errno;
      if (err != EINTR) throw Failure(loadMessage(err), winners_location::kLoadRead);
    }
  }

 private:
  static constexpr off_t kUnknownEnd = std::numeric_limits<off_t>::max();

  void lookAtInput() {
    const Duration now = watch_.now();
    if (now - lastLook_ < kLoadInputEvery) return;
    lastLook_ = now;
    watch_.takeInput();
  }

  // At the end of a run of data, finds the next one; true when a hole lay between. Where the
  // file system does not tell data from holes, every byte is read.
  bool passHole() {
#ifdef SEEK_DATA
    if (pos_ < dataEnd_) return false;
    const WinnersFileCalls& calls = winnersFileCalls();
    const off_t data = calls.lseek(fd_, pos_, SEEK_DATA);
    if (data < 0) {
      const int err = errno;
      dataEnd_ = kUnknownEnd;
      if (err != ENXIO) return false;
      // No data from here on: what is left, if anything, is a hole up to the end.
      const off_t end = calls.lseek(fd_, 0, SEEK_END);
      if (end <= pos_) {
        dataEnd_ = pos_;
        return false;
      }
      pos_ = dataEnd_ = end;
      return true;
    }
    const off_t hole = calls.lseek(fd_, data, SEEK_HOLE);
    dataEnd_ = hole > data ? hole : kUnknownEnd;
    if (calls.lseek(fd_, data, SEEK_SET) != data) {
      const int err = errno;
      throw Failure(loadMessage(err), winners_location::kLoadRead);
    }
    const bool passed = data > pos_;
    pos_ = data;
    return passed;
#else
    return false;
#endif
  }

  std::unique_ptr<Fd> file_;
  int fd_;
  KeyWatch& watch_;
  Duration lastLook_;
  off_t pos_ = 0;  // where the next read starts
#ifdef SEEK_DATA
  off_t dataEnd_ = 0;  // where the run of data being read ends: a hole or the end of the file
#else
  off_t dataEnd_ = kUnknownEnd;
#endif
};

// Opened non-blocking, so a FIFO of that name cannot hang the game before it is refused.
std::unique_ptr<ByteSource> openWinnersFile(const std::string& path, KeyWatch& watch) {
  const int fd = winnersFileCalls().open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0);
  if (fd < 0) {
    const int err = errno;
    throw Failure(loadMessage(err), winners_location::kLoadOpen);
  }
  auto file = std::make_unique<Fd>(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const int err = errno;
    throw Failure(loadMessage(err), winners_location::kLoadOpen);
  }
  // A directory, FIFO or device is no winners file (and /dev/zero would never end).
  if (!S_ISREG(info.st_mode)) throw Failure(kAccessError, winners_location::kLoadOpen);
  return std::make_unique<FileBytes>(std::move(file), watch);
}

// ---- Where the save goes ----

// The kernel's rule for protected symlinks: in a sticky folder that anyone may write, a link
// is followed only when it belongs to the one who follows it or to the folder's owner, so no
// other user can plant a winners file that points at a file of the player's.
bool mayFollow(const std::string& link, const struct stat& linkInfo) {
  struct stat folder {};
  if (::stat(directoryOf(link).c_str(), &folder) != 0) return false;
  const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
  return !shared || linkInfo.st_uid == ::geteuid() || linkInfo.st_uid == folder.st_uid;
}

// The file a save replaces: a symbolic link is followed, each link in turn by the rule above,
// so the file it points to is replaced, not the link. Refused as an access error.
std::string saveTarget(const std::string& path) {
  std::string current = path;
  for (int hops = 0; hops <= kMaxLinkHops; ++hops) {
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    if (!mayFollow(current, info)) throw Failure(kAccessError, winners_location::kSaveTarget);
    std::string to(PATH_MAX, '\0');
    const ssize_t n = ::readlink(current.c_str(), to.data(), to.size());
    if (n < 0 || static_cast<size_t>(n) >= to.size()) throw Failure(kAccessError, winners_location::kSaveTarget);
    to.resize(static_cast<size_t>(n));
    current = to.front() == '/' ? to : directoryOf(current) + "/" + to;
  }
  throw Failure(kAccessError, winners_location::kSaveTarget);  // a loop of links
}

struct TargetInfo {
  bool exists = false;
  mode_t mode = kNewFileMode;
  uid_t owner = 0;
  gid_t group = 0;
};

// Refuses what may not be replaced. Root passes every access test, so a file with no write
// bit for anyone also counts as read-only.
TargetInfo checkTarget(const std::string& target) {
  struct stat info {};
  if (::lstat(target.c_str(), &info) != 0) {
    const int err = errno;
    if (err == ENOENT) return {};
    throw Failure(saveMessage(err), winners_location::kSaveTarget);
  }
  if (!S_ISREG(info.st_mode)) throw Failure(kAccessError, winners_location::kSaveTarget);
  if (winnersFileCalls().access(target.c_str(), W_OK) != 0) {
    const int err = errno;
    throw Failure(saveMessage(err), winners_location::kSaveTarget);
  }
  if ((info.st_mode & kAnyWriteBit) == 0) {
    throw Failure(kAccessError, winners_location::kSaveTarget);
  }
  return {true, static_cast<mode_t>(info.st_mode & kPermissionBits), info.st_uid, info.st_gid};
}

// ---- The lock ----

// Held across load, shift and save, so two games never lose a winner. It is taken on the
// folder the winners file lives in: every game that writes the file shares that folder, nobody
// can plant it or switch it off, and no lock file is made or left behind. (The save renames a
// new file over the old one, so a lock on the file itself would stay on the replaced file.)
class FolderLock : public WinnersStore::Lock {
 public:
  explicit FolderLock(std::unique_ptr<Fd> folder) : folder_(std::move(folder)) {}
  // Given back by name before the folder closes, so a failure gives it back too.
  ~FolderLock() override { (void)winnersFileCalls().flock(folder_->get(), LOCK_UN); }

 private:
  std::unique_ptr<Fd> folder_;  // closing it drops the lock too
};

// A folder that is gone or cannot be read: reported as its file would be.
const char* folderMessage(int err) {
  if (err == EMFILE || err == ENFILE) return kTooManyFiles;
  return messageFor(err, err == ENOENT || err == ENOTDIR ? kFileNotFound : kAccessError);
}

std::unique_ptr<WinnersStore::Lock> tryFolderLock(const std::string& folder) {
  const WinnersFileCalls& calls = winnersFileCalls();
  const int fd = calls.open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY, 0);
  if (fd < 0) {
    const int err = errno;
    throw Failure(folderMessage(err), winners_location::kLock);
  }
  auto dir = std::make_unique<Fd>(fd);
  for (;;) {
    if (calls.flock(fd, LOCK_EX | LOCK_NB) == 0) return std::make_unique<FolderLock>(std::move(dir));
    const int err = errno;
    if (err == EWOULDBLOCK) return nullptr;
    // No lock to be had here at all: saving unlocked could lose another game's winner.
    if (err != EINTR) throw Failure(kPermissionDenied, winners_location::kLock);
  }
}

// ---- Temporary files ----

// Left by a game that no longer runs (killed in the middle of a save, or of the data folder's
// first copy, say): removed under the lock, when no other game can be saving into the folder.
void removeStaleTempFiles(const std::string& target) {
  const std::string folder = directoryOf(target);
  const std::string prefix = tempPrefix(target);
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (!name.starts_with(prefix)) continue;
    const std::string_view rest = name.substr(prefix.size());
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
    if (error != std::errc{} || end == rest.data() || *end != '.' || pid <= 0) continue;
    if (pid != ::getpid() && !(::kill(pid, 0) != 0 && errno == ESRCH)) continue;
    (void)::unlink((folder + "/" + std::string(name)).c_str());  // a link is removed, not followed
  }
}

// The umask must not narrow an existing file's mode, and a save by root must not take the
// file away from its owner. Both best-effort: the winners are safe either way.
void keepOwnership(int fd, const TargetInfo& info) {
  if (!info.exists) return;
  (void)::fchmod(fd, info.mode);
  if (info.owner != ::geteuid() || info.group != ::getegid()) (void)::fchown(fd, info.owner, info.group);
}

// The new file beside the target. Nothing when the folder may not be written in (then only an
// in-place rewrite can save).
std::unique_ptr<NewFile> createTemp(const std::string& target, const TargetInfo& info) {
  int err = 0;
  std::unique_ptr<NewFile> temp = NewFile::create(target, info.mode, err);
  if (temp) {
    keepOwnership(temp->fd(), info);
    return temp;
  }
  if ((err == EACCES || err == EPERM) && info.exists) return nullptr;
  throw Failure(saveMessage(err), winners_location::kSaveCreate);  // EEXIST: no free name
}

// An error, or no progress at all: the bytes do not reach the disk.
void writeOrFail(int fd, std::string_view bytes) {
  if (writeAll(fd, bytes) != 0) throw Failure(kDiskFull, winners_location::kSaveWrite);
}

void syncOrFail(int fd) {
  if (syncFile(fd) != 0) throw Failure(kDiskFull, winners_location::kSaveSync);
}

// ---- Rewriting in place ----

// Reads up to `size` bytes from the start of `fd`.
std::string readPrefix(int fd, size_t size) {
  const WinnersFileCalls& calls = winnersFileCalls();
  if (calls.lseek(fd, 0, SEEK_SET) != 0) throw Failure(kAccessError, winners_location::kSaveInPlace);
  std::string bytes(size, '\0');
  size_t got = 0;
  while (got < size) {
    const ssize_t n = calls.read(fd, bytes.data() + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw Failure(kAccessError, winners_location::kSaveInPlace);
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

void writeAt0AndCut(int fd, std::string_view bytes) {
  const WinnersFileCalls& calls = winnersFileCalls();
  if (calls.lseek(fd, 0, SEEK_SET) != 0) throw Failure(kDiskFull, winners_location::kSaveInPlace);
  writeOrFail(fd, bytes);
  syncOrFail(fd);
  if (calls.ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) throw Failure(kDiskFull, winners_location::kSaveInPlace);
  syncOrFail(fd);
}

// Best-effort: the first failure is the one to report. The length is set back whatever
// happened, since the cut may already have been made.
void putBack(int fd, std::string_view old, off_t oldSize) {
  const WinnersFileCalls& calls = winnersFileCalls();
  if (calls.lseek(fd, 0, SEEK_SET) == 0) (void)writeAll(fd, old);
  (void)calls.ftruncate(fd, oldSize);
  (void)syncFile(fd);
}

// A folder the player may not write in, a "ruk.vek" there that they may: the file rewritten in
// place. Not atomic: a crash in the middle can leave a mixed file. A failure the
// game sees puts the old bytes back before it is reported.
void rewriteInPlace(const std::string& target, std::string_view bytes) {
  const int fd = winnersFileCalls().open(target.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0);
  if (fd < 0) {
    const int err = errno;
    throw Failure(saveMessage(err), winners_location::kSaveInPlace);
  }
  Fd file(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) throw Failure(kAccessError, winners_location::kSaveInPlace);
  // The whole old file is at stake: the write overwrites its start, the cut takes its end.
  const std::string old = readPrefix(fd, std::min(static_cast<size_t>(info.st_size), kMaxKeptOldBytes));
  try {
    writeAt0AndCut(fd, bytes);
  } catch (const Failure&) {
    putBack(fd, old, info.st_size);
    throw;
  }
  if (file.close() != 0) throw Failure(kDiskFull, winners_location::kSaveSync);
}

// ---- Saving under the lock ----

void saveLocked(const std::string& target, std::string_view bytes) {
  const TargetInfo info = checkTarget(target);
  removeStaleTempFiles(target);
  const std::unique_ptr<NewFile> temp = createTemp(target, info);
  if (!temp) {
    rewriteInPlace(target, bytes);
    return;
  }
  writeOrFail(temp->fd(), bytes);
  if (temp->syncAndClose() != 0) throw Failure(kDiskFull, winners_location::kSaveSync);
  if (const int err = temp->replace(target)) throw Failure(saveMessage(err), winners_location::kSaveRename);
  syncFolder(directoryOf(target));
}

int openFile(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

// On macOS fsync hands the bytes to the drive, which may keep them in its cache; F_FULLFSYNC has
// the drive write them out. A file system that cannot (some network ones) still gets fsync.
int syncToDisk(int fd) {
#ifdef F_FULLFSYNC
  if (::fcntl(fd, F_FULLFSYNC) == 0) return 0;
#endif
  return ::fsync(fd);
}

}  // namespace

// The lock is taken on the folder the winners file lives in: every game that writes the file
// shares that folder, nobody can plant it or switch it off, and no lock file is made or left
// behind. (The save renames a new file over the old one, so a lock on the file itself would
// stay on the replaced file.)
class PosixWinnersStore : public WinnersStore {
 public:
  std::unique_ptr<ByteSource> open(const std::string& path, KeyWatch& watch) override {
    return openWinnersFile(path, watch);
  }
  std::unique_ptr<Lock> tryLock(const std::string& path) override {
    return tryFolderLock(directoryOf(saveTarget(path)));
  }
  void replace(const std::string& path, std::string_view bytes) override { saveLocked(saveTarget(path), bytes); }
};

WinnersFileCalls realWinnersFileCalls() {
  return {openFile, ::read, ::write, syncToDisk, ::rename, ::access, ::flock, ::lseek, ::ftruncate};
}

WinnersFileCalls& winnersFileCalls() {
  static WinnersFileCalls calls = realWinnersFileCalls();
  return calls;
}

WinnersStore& winnersStore() {
  static PosixWinnersStore store;
  return store;
}

}  // namespace ruk

/*
 * Carries a file from a temporary name to its final one. Callers go through create, write,
 * syncAndClose and then replace or placeUnlessThere, stopping at the first failure. The contents
 * are synced before the name changes, and syncFolder afterwards covers the name itself.
 */
#include "platform/posix/new_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <random>

#include "platform/posix/winners_store.hpp"

namespace ruk {

namespace {

constexpr int kTempNameTries = 100;

std::string nameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string randomPart() {
  static std::random_device device;
  static std::mt19937_64 generator(
      (static_cast<std::uint64_t>(device()) << 32) ^ device() ^ static_cast<std::uint64_t>(::getpid()));
  // Sixteen hex digits and the closing zero.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(generator()));
  return text;
}

}  // namespace

std::string tempPrefix(const std::string& target) { return nameOf(target) + ".tmp."; }

int writeAll(int fd, std::string_view bytes) {
  const WinnersFileCalls& calls = winnersFileCalls();
  while (!bytes.empty()) {
    const ssize_t n = calls.write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    // Without this, a write that takes nothing would keep the loop going for good.
    if (n == 0) return ENOSPC;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

int syncFile(int fd) {
  if (winnersFileCalls().fsync(fd) == 0) return 0;
  const int err = errno;
  return err == EINVAL ? 0 : err;
}

void syncFolder(const std::string& folder) {
  const Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) (void)::fsync(dir.get());
}

std::unique_ptr<NewFile> NewFile::create(const std::string& target, mode_t mode, int& error) {
  const std::string stem = target + ".tmp." + std::to_string(::getpid()) + ".";
  // Starts the loop, and afterwards only a taken name earns another try. It may still hold EEXIST
  // on success, so callers must test the pointer.
  error = EEXIST;
  for (int tries = 0; tries < kTempNameTries && error == EEXIST; ++tries) {
    std::string path = stem + randomPart();
    const int fd = winnersFileCalls().open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                                           mode);
    if (fd >= 0) return std::unique_ptr<NewFile>(new NewFile(std::move(path), fd));
    error = errno;
  }
  return nullptr;
}

NewFile::~NewFile() {
  fd_.close();
  if (!placed_) (void)::unlink(path_.c_str());
}

int NewFile::syncAndClose() {
  // The descriptor stays open on this path; the destructor closes it.
  if (const int err = syncFile(fd_.get())) return err;
  // Network file systems may report a failed write only now.
  return fd_.close() == 0 ? 0 : errno;
}

int NewFile::replace(const std::string& target) {
  if (winnersFileCalls().rename(path_.c_str(), target.c_str()) != 0) return errno;
  // The temporary name is gone now, so the destructor must not unlink it.
  placed_ = true;
  return 0;
}

int NewFile::placeUnlessThere(const std::string& target) {
  // Both names now lead to the same file, so `placed_` stays false and only the temporary one is
  // removed.
  if (::link(path_.c_str(), target.c_str()) == 0) return 0;  // the name goes in the destructor
  const int err = errno;
  if (err == EEXIST) return err;
  return replace(target);
}

}  // namespace ruk

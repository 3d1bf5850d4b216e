// The search for a compiled entry on disk: the thin layer around the pure reader.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "platform/posix/terminfo_file.hpp"

namespace ruk {

namespace {

constexpr std::string_view kSystemDirs[] = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};
// Compiled entries stay far below this (the format's own limit is 32 KiB); anything larger is
// no entry, and is not read into memory.
constexpr off_t kMaxEntryBytes = 64 * 1024;
constexpr std::size_t kMaxNameBytes = 128;

// TERM names a file inside the database: no path, nothing hidden, nothing to climb out with.
bool plainFileName(std::string_view name) {
  return !name.empty() && name.size() <= kMaxNameBytes && name.front() != '.' &&
         name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

void addDir(std::vector<std::string>& dirs, std::string dir) {
  if (!dir.empty() && std::find(dirs.begin(), dirs.end(), dir) == dirs.end()) dirs.push_back(std::move(dir));
}

void addSystemDirs(std::vector<std::string>& dirs) {
  for (std::string_view dir : kSystemDirs) addDir(dirs, std::string(dir));
}

std::vector<std::string> searchDirs(const Environment& env) {
  std::vector<std::string> dirs;
  if (const std::string* dir = lookup(env, "TERMINFO")) addDir(dirs, *dir);
  if (const std::string* home = lookup(env, "HOME"); home && !home->empty()) addDir(dirs, *home + "/.terminfo");
  if (const std::string* list = lookup(env, "TERMINFO_DIRS")) {
    std::size_t start = 0;
    for (;;) {
      const std::size_t colon = list->find(':', start);
      const std::string dir = list->substr(start, colon == std::string::npos ? std::string::npos : colon - start);
      if (dir.empty()) {
        addSystemDirs(dirs);
      } else {
        addDir(dirs, dir);
      }
      if (colon == std::string::npos) break;
      start = colon + 1;
    }
  }
  addSystemDirs(dirs);
  return dirs;
}

// The whole file if it is a regular file of sane size.
std::optional<std::string> readEntryFile(const std::string& path) {
  // O_NONBLOCK: a FIFO put where an entry should be must not hang the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> bytes;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxEntryBytes) {
    std::string data(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t got = 0;
    while (got < data.size()) {
      const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    data.resize(got);
    bytes = std::move(data);
  }
  ::close(fd);
  return bytes;
}

}  // namespace

std::vector<std::string> terminfoPaths(std::string_view name, const Environment& env) {
  std::vector<std::string> paths;
  if (!plainFileName(name)) return paths;
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(name.front()));
  for (const std::string& dir : searchDirs(env)) {
    paths.push_back(dir + '/' + name.front() + '/' + std::string(name));
    paths.push_back(dir + '/' + hex + '/' + std::string(name));
  }
  return paths;
}

std::optional<Terminfo> loadTerminfo(const Environment& env) {
  const std::string* term = lookup(env, "TERM");
  if (!term) return std::nullopt;
  for (const std::string& path : terminfoPaths(*term, env)) {
    if (std::optional<std::string> bytes = readEntryFile(path)) {
      if (std::optional<Terminfo> entry = parseTerminfo(*bytes)) return entry;
    }
  }
  return std::nullopt;
}

TerminalProfile detectProfile(const Environment& env, Charset charset) {
  const std::optional<Terminfo> entry = loadTerminfo(env);
  return profileFor(env, entry ? &*entry : nullptr, charset);
}

}  // namespace ruk

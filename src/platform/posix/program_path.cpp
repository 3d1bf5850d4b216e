/*
 * Asks the loader or the kernel for the running executable, by whichever interface the platform
 * offers, then puts the answer through one canonicalising step that every branch shares.
 */
#include "platform/posix/program_path.hpp"

#if defined(__APPLE__)
#include <mach-o/dyld.h>
#elif defined(__FreeBSD__) || defined(__DragonFly__)
#include <sys/sysctl.h>
#include <sys/types.h>
#endif

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace ruk {

namespace {

namespace fs = std::filesystem;

std::optional<std::string> resolved(const fs::path& path) {
  std::error_code error;
  // Needs the path to exist, so a program file since deleted gives nothing; with the error_code no
  // filesystem error is thrown.
  const fs::path real = fs::canonical(path, error);
  if (error) return std::nullopt;
  return real.string();
}

}  // namespace

std::optional<std::string> programPath() {
#if defined(__APPLE__)
  std::uint32_t size = 0;
  // Size 0 makes this call fail and store the bytes needed, ending NUL included.
  _NSGetExecutablePath(nullptr, &size);
  std::string path(size, '\0');
  if (_NSGetExecutablePath(path.data(), &size) != 0) return std::nullopt;
  // Cuts the NUL, which would otherwise count as part of the name.
  path.resize(std::strlen(path.c_str()));
  return resolved(path);  // it may name the program through a link, or with ".." in it
#elif defined(__FreeBSD__) || defined(__DragonFly__)
  // The -1 means the calling process.
  int query[4] = {CTL_KERN, KERN_PROC, KERN_PROC_PATHNAME, -1};
  std::size_t size = 0;
  if (::sysctl(query, 4, nullptr, &size, nullptr, 0) != 0 || size == 0) return std::nullopt;
  std::string path(size, '\0');
  if (::sysctl(query, 4, path.data(), &size, nullptr, 0) != 0) return std::nullopt;
  path.resize(std::strlen(path.c_str()));
  return resolved(path);
#elif defined(__NetBSD__)
  return resolved("/proc/curproc/exe");
#else
  return resolved("/proc/self/exe");
#endif
}

}  // namespace ruk

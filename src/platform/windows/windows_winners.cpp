// The winners file on Windows: read and replaced through wide-character paths, in binary (the
// CR LF lines as written), under a lock that every game writing the file shares.

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cwctype>
#include <random>
#include <string_view>
#include <vector>

#include "base/failure.hpp"
#include "platform/platform.hpp"
#include "platform/windows/wide.hpp"
#include "winners/winners_file.hpp"

namespace ruk {

namespace {

using namespace winners_report;

constexpr DWORD kReadChunkBytes = 4096;
constexpr int kTempNameTries = 16;
constexpr DWORD kFolderPathChars = 32768;  // the longest path Windows has

class Handle {
 public:
  explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { close(); }
  HANDLE get() const { return h_; }
  bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  void reset(HANDLE h) {
    close();
    h_ = h;
  }
  bool close() {
    const HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    return h == INVALID_HANDLE_VALUE || h == nullptr || CloseHandle(h);
  }

 private:
  HANDLE h_;
};

// The report for a failed call: access and busy errors are named alike on load and save; any
// other gets `otherwise`.
const char* messageFor(DWORD err, const char* otherwise) {
  switch (err) {
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_DIRECTORY:
    case ERROR_INVALID_NAME:
      return kAccessError;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_BUSY:
      return kPermissionDenied;
    case ERROR_TOO_MANY_OPEN_FILES:
      return kTooManyFiles;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return otherwise == kFileNotFound ? kFileNotFound : kTooManyFiles;
    default:
      return otherwise;
  }
}

class FileBytes : public ByteSource {
 public:
  explicit FileBytes(HANDLE file) : file_(file) {}
  bool next(std::string& chunk) override {
    chunk.resize(kReadChunkBytes);
    DWORD got = 0;
    if (!ReadFile(file_.get(), chunk.data(), kReadChunkBytes, &got, nullptr)) {
      throw Failure(messageFor(GetLastError(), kFileNotFound), winners_location::kLoadRead);
    }
    chunk.resize(got);
    return got > 0;
  }

 private:
  Handle file_;
};

// The folder a path lies in, as the system names it once links and short names are resolved,
// in lower case: every way of naming one folder gives the same text.
std::wstring folderIdentity(const std::string& path) {
  std::wstring wide = toWide(path);
  const std::size_t slash = wide.find_last_of(L"\\/");
  const std::wstring folder = slash == std::wstring::npos ? L"." : wide.substr(0, slash + 1);
  const Handle dir(CreateFileW(folder.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!dir.valid()) {
    const DWORD err = GetLastError();
    throw Failure(err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND ? kFileNotFound : messageFor(err, kAccessError),
                  winners_location::kLock);
  }
  std::vector<wchar_t> name(kFolderPathChars, L'\0');
  const DWORD n = GetFinalPathNameByHandleW(dir.get(), name.data(), kFolderPathChars, FILE_NAME_NORMALIZED);
  std::wstring identity = n > 0 && n < kFolderPathChars ? std::wstring(name.data(), n) : folder;
  for (wchar_t& c : identity) c = static_cast<wchar_t>(std::towlower(c));
  return identity;
}

// 64-bit FNV-1a: a short, fixed-length name for a folder's lock.
std::uint64_t fnv1a(std::wstring_view text) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const wchar_t c : text) {
    hash ^= static_cast<std::uint64_t>(c);
    hash *= 0x100000001b3ull;
  }
  return hash;
}

// A named mutex of the folder: every game of this session that writes a file there shares it,
// it leaves no file behind, and a game that dies holding it gives it up.
class FolderLock : public WinnersStore::Lock {
 public:
  explicit FolderLock(HANDLE mutex) : mutex_(mutex) {}
  ~FolderLock() override { ReleaseMutex(mutex_.get()); }

 private:
  Handle mutex_;
};

// "<name>.tmp.<pid>.<random>": the pid tells whether the game that made it still runs, the
// random part that nobody can know the name beforehand.
constexpr std::wstring_view kTempMark = L".tmp.";

std::wstring tempName(const std::wstring& target) {
  static std::mt19937_64 random{std::random_device{}()};
  wchar_t randomPart[17];
  swprintf(randomPart, sizeof randomPart / sizeof randomPart[0], L"%016llx", static_cast<unsigned long long>(random()));
  return target + std::wstring(kTempMark) + std::to_wstring(GetCurrentProcessId()) + L"." + randomPart;
}

// A pid that no process has, or one whose process has exited (a handle someone keeps to it
// keeps it known). A process that may not be opened, another user's, still runs.
bool processEnded(DWORD pid) {
  const Handle process(OpenProcess(SYNCHRONIZE, FALSE, pid));
  if (!process.valid()) return GetLastError() == ERROR_INVALID_PARAMETER;
  return WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0;
}

// The pid in a temporary name's "<pid>." after the mark; 0 for a name that is not one.
DWORD pidOfTemp(std::wstring_view rest) {
  std::uint64_t pid = 0;
  std::size_t digits = 0;
  for (; digits < rest.size() && rest[digits] >= L'0' && rest[digits] <= L'9'; ++digits) {
    pid = pid * 10 + static_cast<std::uint64_t>(rest[digits] - L'0');
    if (pid > MAXDWORD) return 0;
  }
  return digits > 0 && digits < rest.size() && rest[digits] == L'.' ? static_cast<DWORD>(pid) : 0;
}

// Left by a game that no longer runs (killed in the middle of a save, say): removed under the
// lock, when no other game can be saving into the folder.
void removeStaleTempFiles(const std::wstring& target) {
  const std::size_t slash = target.find_last_of(L"\\/");
  const std::wstring folder = slash == std::wstring::npos ? L"" : target.substr(0, slash + 1);
  const std::wstring prefix = target.substr(folder.size()) + std::wstring(kTempMark);
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((target + std::wstring(kTempMark) + L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring_view name = found.cFileName;
    // The pattern matches short names too, and without regard to case: the long name decides.
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || name.size() <= prefix.size() ||
        _wcsnicmp(name.data(), prefix.c_str(), prefix.size()) != 0) {
      continue;
    }
    const DWORD pid = pidOfTemp(name.substr(prefix.size()));
    if (pid == 0 || (pid != GetCurrentProcessId() && !processEnded(pid))) continue;
    DeleteFileW((folder + std::wstring(name)).c_str());  // a link is removed, not followed
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

// Writes `bytes` whole to a new file beside `target` and puts it in place with one rename; the
// flush first, so the rename never shows a file whose bytes have not reached the disk.
void writeNewFile(const std::wstring& target, std::string_view bytes, DWORD moveFlags, bool& alreadyThere) {
  std::wstring temp;
  Handle file;
  for (int tries = 0; tries < kTempNameTries && !file.valid(); ++tries) {
    temp = tempName(target);
    file.reset(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid() && GetLastError() != ERROR_FILE_EXISTS) {
      throw Failure(messageFor(GetLastError(), kTooManyFiles), winners_location::kSaveCreate);
    }
  }
  if (!file.valid()) throw Failure(kTooManyFiles, winners_location::kSaveCreate);
  const auto fail = [&](std::uint32_t location, const char* message) {
    file.close();
    DeleteFileW(temp.c_str());
    throw Failure(message, location);
  };
  std::string_view left = bytes;
  while (!left.empty()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(left.size(), 1u << 20));
    if (!WriteFile(file.get(), left.data(), chunk, &written, nullptr) || written == 0) {
      fail(winners_location::kSaveWrite, kDiskFull);
    }
    left.remove_prefix(written);
  }
  if (!FlushFileBuffers(file.get()) || !file.close()) fail(winners_location::kSaveSync, kDiskFull);
  if (!MoveFileExW(temp.c_str(), target.c_str(), moveFlags)) {
    const DWORD err = GetLastError();
    DeleteFileW(temp.c_str());
    if (err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS) {
      alreadyThere = true;
      return;
    }
    throw Failure(messageFor(err, kTooManyFiles), winners_location::kSaveRename);
  }
}

class WindowsWinnersStore : public WinnersStore {
 public:
  std::unique_ptr<ByteSource> open(const std::string& path, KeyWatch&) override {
    // Others may read it meanwhile, and a save may put a new file in its place.
    HANDLE file = CreateFileW(toWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      throw Failure(messageFor(GetLastError(), kFileNotFound), winners_location::kLoadOpen);
    }
    auto bytes = std::make_unique<FileBytes>(file);
    // A device or pipe of that name is no winners file.
    if (GetFileType(file) != FILE_TYPE_DISK) throw Failure(kAccessError, winners_location::kLoadOpen);
    return bytes;
  }

  std::unique_ptr<Lock> tryLock(const std::string& path) override {
    const std::wstring name = L"Local\\ruk-winners-" + std::to_wstring(fnv1a(folderIdentity(path)));
    HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    if (!mutex) throw Failure(messageFor(GetLastError(), kPermissionDenied), winners_location::kLock);
    const DWORD got = WaitForSingleObject(mutex, 0);
    if (got == WAIT_OBJECT_0 || got == WAIT_ABANDONED) return std::make_unique<FolderLock>(mutex);
    CloseHandle(mutex);
    if (got == WAIT_TIMEOUT) return nullptr;
    throw Failure(kPermissionDenied, winners_location::kLock);
  }

  void replace(const std::string& path, std::string_view bytes) override {
    const std::wstring target = toWide(path);
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))) {
      throw Failure(kAccessError, winners_location::kSaveTarget);
    }
    removeStaleTempFiles(target);
    bool alreadyThere = false;
    writeNewFile(target, bytes, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH, alreadyThere);
  }
};

}  // namespace

WinnersStore& winnersStore() {
  static WindowsWinnersStore store;
  return store;
}

// The first copy of the supplied file: linked in only whole, and one that is there already
// stands (a game started at the same moment may have made it).
void placeNewFileUnlessThere(const std::string& path, std::string_view bytes) {
  bool alreadyThere = false;
  writeNewFile(toWide(path), bytes, MOVEFILE_WRITE_THROUGH, alreadyThere);
}

}  // namespace ruk

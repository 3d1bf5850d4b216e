// What decides where the game keeps its winners on Windows: "ruk.vek" in the start folder, the
// supplied file beside ruk.exe (or, for the build folder's game, in its source tree), and the
// player's own %APPDATA%\ruk, where the data folder's ruk.vek is made from it on first start.

#include <windows.h>

#include <vector>

#include "platform/platform.hpp"
#include "platform/windows/wide.hpp"

// Where the build folder's game finds the supplied file in its source tree; none elsewhere.
#ifndef RUK_SOURCE_SUPPLIED_FROM_PROGRAM
#define RUK_SOURCE_SUPPLIED_FROM_PROGRAM ""
#endif

namespace ruk {

void placeNewFileUnlessThere(const std::string& path, std::string_view bytes);

namespace {

constexpr DWORD kPathChars = 32768;  // the longest path Windows has
constexpr DWORD kMaxSuppliedBytes = 1 << 20;  // ten names; anything near this is not ours

std::string systemMessage(DWORD err) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, err, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = n > 0 ? toUtf8(std::wstring_view(text, n)) : "error " + std::to_string(err);
  LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.')) message.pop_back();
  return message;
}

[[noreturn]] void fail(const std::string& what, const std::string& path, DWORD err) {
  throw DataFolderError(what + " " + path + ": " + systemMessage(err));
}

bool isFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// `path` whole, its ".." and "/" resolved as Windows writes paths.
std::wstring fullPath(const std::wstring& path) {
  std::vector<wchar_t> full(kPathChars, L'\0');
  const DWORD n = GetFullPathNameW(path.c_str(), kPathChars, full.data(), nullptr);
  if (n == 0 || n >= kPathChars) return path;
  return std::wstring(full.data(), n);
}

std::optional<std::wstring> programFolder() {
  std::vector<wchar_t> program(kPathChars, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, program.data(), kPathChars);
  if (n == 0 || n >= kPathChars) return std::nullopt;
  const std::wstring path(program.data(), n);
  const std::size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return std::nullopt;
  return path.substr(0, slash + 1);
}

// The supplied file beside ruk.exe, as the zip holds it, else in the build's source tree.
std::optional<std::wstring> suppliedFile() {
  const std::optional<std::wstring> folder = programFolder();
  if (!folder) return std::nullopt;
  for (const char* fromProgram : {kWinnersFileName, RUK_SOURCE_SUPPLIED_FROM_PROGRAM}) {
    if (*fromProgram == '\0') continue;
    const std::wstring path = fullPath(*folder + toWide(fromProgram));
    if (isFile(path)) return path;
  }
  return std::nullopt;
}

std::optional<std::wstring> appData() {
  std::vector<wchar_t> value(kPathChars, L'\0');
  const DWORD n = GetEnvironmentVariableW(L"APPDATA", value.data(), kPathChars);
  if (n == 0 || n >= kPathChars) return std::nullopt;
  return std::wstring(value.data(), n);
}

std::string readSupplied(const std::string& supplied) {
  HANDLE file = CreateFileW(toWide(supplied).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) fail("cannot read", supplied, GetLastError());
  std::string bytes(kMaxSuppliedBytes, '\0');
  DWORD got = 0;
  const BOOL read = ReadFile(file, bytes.data(), kMaxSuppliedBytes, &got, nullptr);
  const DWORD err = GetLastError();
  CloseHandle(file);
  if (!read) fail("cannot read", supplied, err);
  bytes.resize(got);
  return bytes;
}

}  // namespace

WinnersFacts winnersFacts() {
  WinnersFacts facts;
  facts.separator = '\\';
  if (const std::optional<std::wstring> supplied = suppliedFile()) facts.supplied = toUtf8(*supplied);
  if (const std::optional<std::wstring> folder = appData()) {
    facts.dataFolder = toUtf8(*folder + L"\\ruk");
    facts.dataFolderHasFile = exists(*folder + L"\\ruk\\" + toWide(kWinnersFileName));
  }
  // Anything at the name but nothing at all counts: its load reports what is wrong with it.
  facts.startFolderHasFile = exists(toWide(kWinnersFileName)) || GetLastError() != ERROR_FILE_NOT_FOUND;
  return facts;
}

void prepareWinnersPlace(const WinnersPlace& place) {
  if (!place.inDataFolder()) return;
  if (!CreateDirectoryW(toWide(*place.dataFolder).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    fail("cannot make the folder", *place.dataFolder, GetLastError());
  }
  // Gone since the game looked, with nothing to make it from: its load reports it.
  if (exists(toWide(place.path)) || !place.supplied) return;
  try {
    placeNewFileUnlessThere(place.path, readSupplied(*place.supplied));
  } catch (const std::exception& e) {
    throw DataFolderError("cannot make the winners file " + place.path + ": " + e.what());
  }
}

}  // namespace ruk

// Which winners file the game uses on Windows: "ruk.vek" in the folder it is started from when
// there is one; else, when the supplied file stands beside ruk.exe, the player's own
// %APPDATA%\ruk\ruk.vek, made from it on first start.

#include <windows.h>

#include <vector>

#include "platform/platform.hpp"
#include "platform/windows/wide.hpp"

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

std::optional<std::wstring> suppliedBesideProgram() {
  std::vector<wchar_t> program(kPathChars, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, program.data(), kPathChars);
  if (n == 0 || n >= kPathChars) return std::nullopt;
  std::wstring path(program.data(), n);
  const std::size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return std::nullopt;
  path = path.substr(0, slash + 1) + toWide(kWinnersFileName);
  if (!isFile(path)) return std::nullopt;
  return path;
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

WinnersPlace winnersPlace() {
  WinnersPlace place;
  const std::optional<std::wstring> supplied = suppliedBesideProgram();
  if (!supplied) return place;
  place.supplied = toUtf8(*supplied);
  if (const std::optional<std::wstring> folder = appData()) place.dataFolder = toUtf8(*folder + L"\\ruk");
  const bool startFolderHasNone = GetFileAttributesW(toWide(kWinnersFileName).c_str()) == INVALID_FILE_ATTRIBUTES &&
                                  GetLastError() == ERROR_FILE_NOT_FOUND;
  if (place.dataFolder && startFolderHasNone) place.path = *place.dataFolder + "\\" + kWinnersFileName;
  return place;
}

void prepareWinnersPlace(const WinnersPlace& place) {
  if (place.path == kWinnersFileName) return;
  if (!CreateDirectoryW(toWide(*place.dataFolder).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    fail("cannot make the folder", *place.dataFolder, GetLastError());
  }
  if (GetFileAttributesW(toWide(place.path).c_str()) != INVALID_FILE_ATTRIBUTES) return;
  try {
    placeNewFileUnlessThere(place.path, readSupplied(*place.supplied));
  } catch (const std::exception& e) {
    throw DataFolderError("cannot make the winners file " + place.path + ": " + e.what());
  }
}

}  // namespace ruk

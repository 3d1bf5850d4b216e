// Writes what a program may change in the Windows console it shares (the modes, the colour
// table, the cursor, the text colour and the title) to the file it is given, so a test can
// compare the console before a game with the console after it.

#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::FILE* out = std::fopen(argv[1], "w");
  if (!out) return 1;
  DWORD in = 0;
  DWORD outMode = 0;
  GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &in);
  GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &outMode);
  std::fprintf(out, "input mode %lx\noutput mode %lx\n", in, outMode);
  CONSOLE_SCREEN_BUFFER_INFOEX info{};
  info.cbSize = sizeof info;
  GetConsoleScreenBufferInfoEx(GetStdHandle(STD_OUTPUT_HANDLE), &info);
  std::fprintf(out, "attributes %x\ncolours", info.wAttributes);
  for (COLORREF c : info.ColorTable) std::fprintf(out, " %06lx", c);
  CONSOLE_CURSOR_INFO cursor{};
  GetConsoleCursorInfo(GetStdHandle(STD_OUTPUT_HANDLE), &cursor);
  std::fprintf(out, "\ncursor %lu %d\n", cursor.dwSize, cursor.bVisible);
  wchar_t title[1024] = {};
  GetConsoleTitleW(title, 1024);
  std::fprintf(out, "title %ls\n", title);
  return std::fclose(out) == 0 ? 0 : 1;
}

// Waits for a message box of the given title and writes its text (UTF-8) to
// standard output: the no-runtime test reads what the host tells the user.
//   box_reader <title>
// Ends with 0 once written, 1 when no such box opened within a minute.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: box_reader <title>\n");
    return 2;
  }
  HWND box = nullptr;
  for (int attempt = 0; attempt < 1200 && !box; ++attempt)
    if (!(box = FindWindowW(L"#32770", argv[1]))) Sleep(50);
  if (!box) return 1;
  constexpr int kBoxText = 0xFFFF;  // the text's control in a message box
  wchar_t text[2048] = {};
  GetDlgItemTextW(box, kBoxText, text, 2048);
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(size > 0 ? size - 1 : 0, '\0');
  if (size > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), size, nullptr, nullptr);
  _setmode(_fileno(stdout), _O_BINARY);
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

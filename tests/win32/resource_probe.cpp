// A program built as the host will be (graphical subsystem, the host's
// resources) that does nothing: the resource tests read its file.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return 0; }

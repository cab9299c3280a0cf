// Win32 main window. Win32 and portable C++ only.
#include "win32/main_window.h"

#include "platform/win32/system_error.h"
#include "platform/win32/wide_text.h"
#include "win32/system_library.h"

namespace tarnwick::win32 {
namespace {

constexpr const wchar_t* kWindowClass = L"TarnwickMainWindow";
constexpr int kIconResource = 1;  // the first icon group (tarnwick.rc)
// Not in every SDK's headers: the dark title bar's attribute, 20 from
// Windows 10 20H1 (build 19041) on and 19 in the builds before it.
constexpr DWORD kUseImmersiveDarkMode = 20;
constexpr DWORD kUseImmersiveDarkModeBefore20H1 = 19;

// A frame without sizing border; maximising is left out with it, since a
// window of fixed size has nothing to maximise to.
DWORD windowStyle(const WindowSettings& settings) {
  DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
  if (settings.minimizable) style |= WS_MINIMIZEBOX;
  if (settings.resizable) style |= WS_THICKFRAME | (settings.maximizable ? WS_MAXIMIZEBOX : 0);
  return style;
}

DWORD windowExtendedStyle(const WindowSettings& settings) {
  DWORD style = 0;
  if (settings.alwaysOnTop) style |= WS_EX_TOPMOST;
  if (settings.skipTaskbar) style |= WS_EX_TOOLWINDOW;
  return style;
}

// Whether the user has chosen dark mode for applications.
bool systemPrefersDark() {
  DWORD light = 1;
  DWORD size = sizeof light;
  const LSTATUS read = RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                                    L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size);
  return read == ERROR_SUCCESS && light == 0;
}

// The frame follows the system's light or dark setting (the page follows it
// through the web view's prefers-color-scheme). A system that does not know
// the attribute's number refuses it, and is given the older one.
void followSystemTheme(HWND window) {
  using SetWindowAttribute = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);
  static const auto setAttribute = systemFunction<SetWindowAttribute>(L"dwmapi.dll", "DwmSetWindowAttribute");
  if (!setAttribute) return;
  const BOOL dark = systemPrefersDark();
  if (FAILED(setAttribute(window, kUseImmersiveDarkMode, &dark, sizeof dark)))
    setAttribute(window, kUseImmersiveDarkModeBefore20H1, &dark, sizeof dark);
}

// The outer rectangle of a window whose client area is the settings' logical
// size at `dpi`, centred on the work area of `monitor`.
RECT placement(const WindowSettings& settings, HMONITOR monitor, UINT dpi, DWORD style, DWORD extendedStyle) {
  RECT frame{0, 0, MulDiv(static_cast<int>(settings.width), static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI),
             MulDiv(static_cast<int>(settings.height), static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI)};
  AdjustWindowRectExForDpi(&frame, style, FALSE, extendedStyle, dpi);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  MONITORINFO info{};
  info.cbSize = sizeof info;
  GetMonitorInfoW(monitor, &info);
  const RECT& area = info.rcWork;
  const int left = settings.center ? area.left + (area.right - area.left - width) / 2 : area.left;
  const int top = settings.center ? area.top + (area.bottom - area.top - height) / 2 : area.top;
  return RECT{left, top, left + width, top + height};
}

}  // namespace

Result<std::unique_ptr<MainWindow>> MainWindow::create(MainWindowParts parts) {
  std::unique_ptr<MainWindow> window(new MainWindow(std::move(parts)));
  if (auto built = window->build(); !built) return fail(built.error());
  return window;
}

MainWindow::~MainWindow() {
  webView_.reset();
  if (HWND window = window_.exchange(nullptr)) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    DestroyWindow(window);
  }
  if (background_) {
    UnregisterClassW(kWindowClass, GetModuleHandleW(nullptr));
    DeleteObject(background_);
  }
}

Status MainWindow::build() {
  const WindowSettings& settings = parts_.settings;
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = windowProcedure;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  // The page's colour, not white, under the web view until the page paints.
  background_ = CreateSolidBrush(RGB(kPageBackground.R, kPageBackground.G, kPageBackground.B));
  windowClass.hbrBackground = background_;
  windowClass.lpszClassName = kWindowClass;
  windowClass.hIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kIconResource), IMAGE_ICON,
                                                    GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
  windowClass.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kIconResource), IMAGE_ICON,
                                                      GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
  if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    return fail("cannot create the main window: " + platform::win32::lastError().text);

  auto title = platform::win32::wideFromUtf8(settings.title);
  if (!title) return fail("cannot create the main window: " + title.error());
  const DWORD style = windowStyle(settings);
  const DWORD extendedStyle = windowExtendedStyle(settings);
  // Created hidden, then placed and sized for the DPI of the monitor it is
  // on; it is shown only then.
  HWND window = CreateWindowExW(extendedStyle, kWindowClass, title->c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT,
                                0, 0, nullptr, nullptr, instance, this);
  if (!window) return fail("cannot create the main window: " + platform::win32::lastError().text);
  window_ = window;
  followSystemTheme(window);
  HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY);
  const RECT frame = placement(settings, monitor, GetDpiForWindow(window), style, extendedStyle);
  SetWindowPos(window, settings.alwaysOnTop ? HWND_TOPMOST : HWND_TOP, frame.left, frame.top,
               frame.right - frame.left, frame.bottom - frame.top, SWP_NOACTIVATE);

  auto webView = parts_.createWebView(window);
  if (!webView) return fail(webView.error());
  webView_ = std::move(*webView);
  RECT client;
  GetClientRect(window, &client);
  webView_->resize(client);

  if (settings.visible) {
    ShowWindow(window, settings.focus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE);
    UpdateWindow(window);
  }
  return Done{};
}

LRESULT CALLBACK MainWindow::windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  return self->handle(window, message, wParam, lParam);
}

LRESULT MainWindow::handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      if (webView_) {
        RECT client;
        GetClientRect(window, &client);
        webView_->resize(client);
      }
      return 0;
    case WM_MOVE:
      if (webView_) webView_->parentMoved();
      return 0;
    case WM_SETFOCUS:
      if (webView_) webView_->focus();
      return 0;
    case WM_DPICHANGED: {
      // Moved to a monitor of another scale: the size Windows suggests keeps
      // the logical size.
      const auto* suggested = reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_SETTINGCHANGE:
      if (lParam && std::wstring_view(reinterpret_cast<const wchar_t*>(lParam)) == L"ImmersiveColorSet")
        followSystemTheme(window);
      break;
    case WM_DESTROY:
      webView_.reset();
      window_ = nullptr;
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      if (parts_.onClosed) parts_.onClosed();
      return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace tarnwick::win32

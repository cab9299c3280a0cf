// Win32 and portable C++ only.
#include "view_window.h"

#include <string>

#include "com_text.h"

namespace tarnwick::stand_in {
namespace {

using Json = DriverLink::Json;

// Turns the keyboard, mouse and paint messages of one native child window into JSON messages on a
// DriverLink. The window procedure finds its ViewWindow through the window's user data and hands
// the message to handle, which sends it on as input for the page (op "key" or "mouse") or as an
// action of the browser (op "browser"). Settings are read afresh at each message, so a change by
// the host counts from the next key or wheel turn. window_ is set while the window is being
// created and cleared as it is destroyed, and the public methods test it because the object
// outlives its window.
constexpr const wchar_t* kWindowClass = L"TarnwickStandInWebView";
constexpr int kWheelNotch = 120;        // WHEEL_DELTA
constexpr int kPixelsPerNotch = 100;    // Chromium's scroll for one notch

HINSTANCE thisModule() {
  HMODULE module = nullptr;
  // Looks the module up by an address inside it, which gives the right handle even when this code
  // sits in a DLL, where a null module name would give the program's. The reference count stays as
  // it was, so no FreeLibrary is owed.
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&thisModule), &module);
  return module;
}

// The high bit of the SHORT marks a key that is down, hence the test for a negative number.
// GetKeyState answers as of the message last taken from the queue, so modifiers fit the message
// being handled even if the user has let go since.
bool pressed(int key) { return GetKeyState(key) < 0; }

// The DOM's modifier bits, as Input.dispatchKeyEvent takes them.
int modifiers() {
  // The bits add up: Ctrl with Shift gives 2 | 8 = 10. Either Windows key gives 4, since || binds
  // tighter than the conditional.
  return (pressed(VK_MENU) ? 1 : 0) | (pressed(VK_CONTROL) ? 2 : 0) | (pressed(VK_LWIN) || pressed(VK_RWIN) ? 4 : 0) |
         (pressed(VK_SHIFT) ? 8 : 0);
}

struct KeyName {
  std::string key, code;
};

// The DOM's names of a key of a US keyboard, as Chromium gives them.
KeyName keyName(UINT key, bool shift) {
  switch (key) {
    case VK_TAB: return {"Tab", "Tab"};
    case VK_RETURN: return {"Enter", "Enter"};
    case VK_ESCAPE: return {"Escape", "Escape"};
    case VK_BACK: return {"Backspace", "Backspace"};
    case VK_SPACE: return {" ", "Space"};
    case VK_DELETE: return {"Delete", "Delete"};
    case VK_INSERT: return {"Insert", "Insert"};
    case VK_HOME: return {"Home", "Home"};
    case VK_END: return {"End", "End"};
    case VK_PRIOR: return {"PageUp", "PageUp"};
    case VK_NEXT: return {"PageDown", "PageDown"};
    case VK_LEFT: return {"ArrowLeft", "ArrowLeft"};
    case VK_RIGHT: return {"ArrowRight", "ArrowRight"};
    case VK_UP: return {"ArrowUp", "ArrowUp"};
    case VK_DOWN: return {"ArrowDown", "ArrowDown"};
    // The message carries the same virtual key for the left and the right key, so both are told as
    // the left one.
    case VK_SHIFT: return {"Shift", "ShiftLeft"};
    case VK_CONTROL: return {"Control", "ControlLeft"};
    case VK_MENU: return {"Alt", "AltLeft"};
    case VK_OEM_PLUS: return {shift ? "+" : "=", "Equal"};
    case VK_OEM_MINUS: return {shift ? "_" : "-", "Minus"};
    case VK_ADD: return {"+", "NumpadAdd"};
    case VK_SUBTRACT: return {"-", "NumpadSubtract"};
  }
  // VK_F1 to VK_F24 are consecutive: VK_F5 is VK_F1 + 4, which gives "F5" for both names.
  if (key >= VK_F1 && key <= VK_F24) return {"F" + std::to_string(key - VK_F1 + 1), "F" + std::to_string(key - VK_F1 + 1)};
  if (key >= 'A' && key <= 'Z') {
    // The virtual key of a letter is its ASCII capital, so only the unshifted case is converted:
    // 'Q' without Shift gives key "q" and code "KeyQ".
    const char letter = static_cast<char>(shift ? key : key - 'A' + 'a');
    return {std::string(1, letter), std::string("Key") + static_cast<char>(key)};
  }
  if (key >= '0' && key <= '9') return {std::string(1, static_cast<char>(key)), std::string("Digit") + static_cast<char>(key)};
  return {"Unidentified", ""};
}

std::string utf8Of(wchar_t character) {
  const wchar_t text[2] = {character, 0};
  return utf8(text);
}

}  // namespace

ViewWindow* ViewWindow::create(HWND parent, DriverLink& link, const Settings& settings) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = windowProcedure;
  windowClass.hInstance = thisModule();
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  windowClass.lpszClassName = kWindowClass;
  // The result is not looked at: for a second view the class is already registered, the call
  // fails, and CreateWindowExW finds the class from the first time.
  RegisterClassExW(&windowClass);
  // Lives until the process exits; its window ends with the view's Close
  // or with its parent.
  auto* view = new ViewWindow(link, settings);
  view->background_ = CreateSolidBrush(RGB(255, 255, 255));  // the runtime's default colour
  // Without WS_VISIBLE and with no size, nothing shows until setBounds and setVisible are called.
  // The view goes along as the creation parameter, because messages reach windowProcedure before
  // this call returns; window_ is set there, not here.
  HWND window = CreateWindowExW(0, kWindowClass, L"", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0, parent, nullptr,
                                thisModule(), view);
  if (!window) return nullptr;
  return view;
}

void ViewWindow::setBounds(const RECT& bounds) {
  // Turns edges into a size: left 10, top 20, right 110, bottom 70 makes a window of 100 by 50 at
  // (10, 20) in the parent's client area.
  if (window_)
    SetWindowPos(window_, nullptr, bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void ViewWindow::setVisible(bool visible) {
  // SW_SHOWNA shows the window without activating it; focus moves only through focus or a click.
  if (window_) ShowWindow(window_, visible ? SW_SHOWNA : SW_HIDE);
}

void ViewWindow::setBackground(COREWEBVIEW2_COLOR colour) {
  if (background_) DeleteObject(background_);
  // The colour's alpha is dropped, as a GDI brush has none. The brush is replaced even after the
  // window has gone; only the repaint needs a window.
  background_ = CreateSolidBrush(RGB(colour.R, colour.G, colour.B));
  if (window_) InvalidateRect(window_, nullptr, TRUE);
}

void ViewWindow::focus() {
  if (window_) SetFocus(window_);
}

void ViewWindow::close() {
  // DestroyWindow sends WM_NCDESTROY before it returns, which clears window_, so a second close
  // does nothing.
  if (window_) DestroyWindow(window_);
}

LRESULT CALLBACK ViewWindow::windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* view = static_cast<ViewWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    view->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view));
  }
  auto* view = reinterpret_cast<ViewWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // Covers messages that come before WM_NCCREATE or after WM_NCDESTROY, when no view is attached.
  if (!view) return DefWindowProcW(window, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    // Reached through close and also when the parent is destroyed, so no later call uses a dead
    // handle.
    view->window_ = nullptr;
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    return DefWindowProcW(window, message, wParam, lParam);
  }
  return view->handle(message, wParam, lParam);
}

LRESULT ViewWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (const char* action = browserKey(static_cast<UINT>(wParam))) {
        link_.send({{"op", "browser"}, {"action", action}});
        return 0;
      }
      sendKey("rawKeyDown", static_cast<UINT>(wParam), lParam, message == WM_SYSKEYDOWN);
      // Alt+F4 closes the top-level window, as the runtime's window lets it.
      if (message == WM_SYSKEYDOWN && wParam == VK_F4) break;
      return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      sendKey("keyUp", static_cast<UINT>(wParam), lParam, message == WM_SYSKEYUP);
      return 0;
    case WM_CHAR:
      sendCharacter(wParam);
      return 0;
    case WM_SYSCHAR:
      // Swallowed, since DefWindowProcW would look for a menu with this letter and beep when it
      // finds none.
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      SetFocus(window_);
      // Capture keeps the mouse messages coming while the button is held, so a drag that ends
      // outside the window still gets its mouseReleased.
      SetCapture(window_);
      sendMouse("mousePressed", lParam,
                message == WM_LBUTTONDOWN ? "left" : message == WM_RBUTTONDOWN ? "right" : "middle", wParam);
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      ReleaseCapture();
      sendMouse("mouseReleased", lParam,
                message == WM_LBUTTONUP ? "left" : message == WM_RBUTTONUP ? "right" : "middle", wParam);
      return 0;
    case WM_MOUSEMOVE:
      sendMouse("mouseMoved", lParam, "none", wParam);
      return 0;
    case WM_MOUSEWHEEL: {
      // Ctrl and the wheel zoom the page, while the host lets the user zoom.
      if ((GET_KEYSTATE_WPARAM(wParam) & MK_CONTROL) && settings_.value("IsZoomControlEnabled")) {
        link_.send({{"op", "browser"}, {"action", GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? "zoom-in" : "zoom-out"}});
        return 0;
      }
      // Unlike the other mouse messages, the wheel's carries screen coordinates. They are signed,
      // as a monitor left of the primary one has negative ones, and are packed again after the
      // conversion because sendMouse unpacks an LPARAM.
      POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};  // on the screen
      ScreenToClient(window_, &at);
      sendMouse("mouseWheel", MAKELPARAM(at.x, at.y), "none", wParam, GET_WHEEL_DELTA_WPARAM(wParam));
      return 0;
    }
    case WM_MOUSEACTIVATE:
      return MA_ACTIVATE;
    case WM_GETDLGCODE:
      // Keeps Tab, Enter, Escape and the arrows here when the host runs a dialog message loop,
      // which would otherwise use them to move between controls.
      return DLGC_WANTALLKEYS | DLGC_WANTCHARS;
    case WM_ERASEBKGND:
      // Claims the erasing as done, since WM_PAINT fills the whole invalid area itself; erasing
      // first would only add flicker.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC context = BeginPaint(window_, &paint);
      FillRect(context, &paint.rcPaint, background_);
      EndPaint(window_, &paint);
      return 0;
    }
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

const char* ViewWindow::browserKey(UINT key) const {
  const bool ctrl = pressed(VK_CONTROL), shift = pressed(VK_SHIFT), alt = pressed(VK_MENU);
  // This setting rules every key below, the zoom keys included. The wheel's zoom in handle does
  // not ask for it.
  if (!settings_.value("AreBrowserAcceleratorKeysEnabled")) return nullptr;
  // Alt is excluded because AltGr arrives as Ctrl with Alt on many layouts and must go on typing
  // characters.
  if (ctrl && !alt && settings_.value("IsZoomControlEnabled")) {
    if (key == VK_OEM_PLUS || key == VK_ADD) return "zoom-in";
    if (key == VK_OEM_MINUS || key == VK_SUBTRACT) return "zoom-out";
    if (key == '0' || key == VK_NUMPAD0) return "zoom-reset";
  }
  // With the dev tools disabled the test fails, no later line takes these keys, and they go to the
  // page.
  if ((key == VK_F12 || (ctrl && shift && (key == 'I' || key == 'J' || key == 'C'))) &&
      settings_.value("AreDevToolsEnabled"))
    return "devtools";
  if (key == VK_F5 || (ctrl && key == 'R')) return "reload";
  if (ctrl && !shift && key == 'P') return "print";
  if ((ctrl && !shift && key == 'F') || key == VK_F3) return "find";
  if ((alt && key == VK_LEFT) || key == VK_BROWSER_BACK) return "back";
  if ((alt && key == VK_RIGHT) || key == VK_BROWSER_FORWARD) return "forward";
  return nullptr;
}

void ViewWindow::sendKey(const char* type, UINT key, LPARAM flags, bool systemKey) {
  const KeyName name = keyName(key, pressed(VK_SHIFT));
  // Bit 30 of the flags tells that the key was already down before this message, which marks a
  // repeat. It is set on every key-up too, hence the check of the type.
  link_.send({{"op", "key"},
              {"type", type},
              {"modifiers", modifiers()},
              {"windowsVirtualKeyCode", key},
              {"nativeVirtualKeyCode", key},
              {"key", name.key},
              {"code", name.code},
              {"autoRepeat", std::string(type) == "rawKeyDown" && (flags & (1 << 30)) != 0},
              {"isSystemKey", systemKey}});
}

void ViewWindow::sendCharacter(WPARAM character) {
  const std::string text = utf8Of(static_cast<wchar_t>(character));
  link_.send({{"op", "key"},
              {"type", "char"},
              {"modifiers", modifiers()},
              {"windowsVirtualKeyCode", character},
              {"key", text},
              {"text", text},
              {"unmodifiedText", text}});
}

void ViewWindow::sendMouse(const char* type, LPARAM at, const char* button, WPARAM state, int wheel) {
  // Windows gives the buttons held after the event: left and right together make 3, and the
  // release of a lone left button reports 0.
  const int buttons = ((state & MK_LBUTTON) ? 1 : 0) | ((state & MK_RBUTTON) ? 2 : 0) | ((state & MK_MBUTTON) ? 4 : 0);
  Json mouse{{"op", "mouse"},
             {"type", type},
             {"x", static_cast<short>(LOWORD(at))},
             {"y", static_cast<short>(HIWORD(at))},
             {"button", button},
             {"buttons", buttons},
             {"modifiers", modifiers()}};
  // The window class lacks CS_DBLCLKS, so the second press of a double click is an ordinary
  // button-down message and also counts 1.
  if (std::string(type) == "mousePressed" || std::string(type) == "mouseReleased") mouse["clickCount"] = 1;
  if (wheel) {
    mouse["deltaX"] = 0;
    // The sign turns because Windows counts a turn away from the user as positive, while a
    // positive deltaY scrolls down: 120 gives -100. Multiplying first keeps the fine steps of a
    // precise wheel: 30 gives -3000 / 120 = -25, where dividing first would give 0.
    mouse["deltaY"] = -wheel * kPixelsPerNotch / kWheelNotch;
  }
  link_.send(mouse);
}

}  // namespace tarnwick::stand_in

// The Windows start baseline that shows the same page as the host: a bare
// Win32 program with a window of the host's size that loads the
// WebView2Loader.dll beside it, serves the page's files from the asset table
// compiled in through WebResourceRequested under the host's origin, and
// navigates there. Nothing else of the host is here: no bridge script, router
// or services, no settings, no navigation or new-window policy, no data
// folder of its own, no resources. It runs until its window is closed or the
// process is ended. With "script" it adds one piece of the host: the bridge
// script, run at the creation of every document and in place before the
// navigation, which waits for it as the host's does. Win32, WebView2 and
// portable C++ only.
//   bare_webview2.exe [script]
#include <windows.h>
#include <shlwapi.h>

#include <WebView2.h>

#include <string>
#include <string_view>

#include "assets/asset_store.h"
#include "page_files.h"
#include "platform/win32/wide_text.h"
#include "win32/com_handler.h"

namespace tarnwick::bridge {
extern const char kInjectedScript[];
}

namespace {

using tarnwick::assets::AssetStore;
using tarnwick::win32::ComPtr;
using tarnwick::win32::makeHandler;

constexpr std::string_view kOrigin = "https://tarnwick.localhost";
constexpr wchar_t kFilter[] = L"https://tarnwick.localhost/*";
constexpr wchar_t kRoot[] = L"https://tarnwick.localhost/";
// The host's client area.
constexpr int kWidth = 575;
constexpr int kHeight = 350;

using CreateEnvironment = HRESULT(STDAPICALLTYPE*)(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                                                    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);

// What the window shows; lives until the process ends.
struct Page {
  HWND window = nullptr;
  ComPtr<ICoreWebView2Environment> environment;
  ComPtr<ICoreWebView2Controller> controller;
  ComPtr<ICoreWebView2> view;
  bool withScript = false;
};

std::string utf8(LPWSTR text) {
  if (!text) return {};
  auto converted = tarnwick::platform::win32::utf8FromWide(text);
  CoTaskMemFree(text);
  return converted ? std::move(*converted) : std::string();
}

// One file of the page, or 404, as the host answers a request.
HRESULT answer(Page& page, ICoreWebView2WebResourceRequestedEventArgs* args) {
  ComPtr<ICoreWebView2WebResourceRequest> request;
  if (FAILED(args->get_Request(request.put())) || !request) return S_OK;
  LPWSTR uri = nullptr;
  request->get_Uri(&uri);
  const std::string key = keyOf(utf8(uri), kOrigin);
  ComPtr<IStream> body;
  std::wstring headers;
  int status = 404;
  if (auto bytes = AssetStore::embedded().lookup(key)) {
    body = ComPtr<IStream>(SHCreateMemStream(bytes->data(), static_cast<UINT>(bytes->size())));
    auto type = tarnwick::platform::win32::wideFromUtf8(contentTypeOf(key));
    headers = L"Content-Type: " + (type ? *type : std::wstring());
    status = 200;
  }
  ComPtr<ICoreWebView2WebResourceResponse> response;
  if (SUCCEEDED(page.environment->CreateWebResourceResponse(body.get(), status, status == 200 ? L"OK" : L"Not Found",
                                                           headers.c_str(), response.put())))
    args->put_Response(response.get());
  return S_OK;
}

HRESULT showPage(Page& page, ICoreWebView2Controller* controller) {
  if (!controller) return E_POINTER;
  page.controller = ComPtr<ICoreWebView2Controller>::share(controller);
  if (FAILED(controller->get_CoreWebView2(page.view.put())) || !page.view) return E_POINTER;
  RECT bounds;
  GetClientRect(page.window, &bounds);
  controller->put_Bounds(bounds);
  page.view->AddWebResourceRequestedFilter(kFilter, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
  EventRegistrationToken token;
  auto* requested = makeHandler<ICoreWebView2WebResourceRequestedEventHandler>(
      IID_ICoreWebView2WebResourceRequestedEventHandler,
      [&page](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) { return answer(page, args); });
  page.view->add_WebResourceRequested(requested, &token);
  requested->Release();
  controller->put_IsVisible(TRUE);
  if (!page.withScript) return page.view->Navigate(kRoot);
  auto script = tarnwick::platform::win32::wideFromUtf8(tarnwick::bridge::kInjectedScript);
  if (!script) return E_INVALIDARG;
  auto* added = makeHandler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
      IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, [&page](HRESULT result, LPCWSTR) {
        if (FAILED(result) || FAILED(page.view->Navigate(kRoot))) PostQuitMessage(1);
        return S_OK;
      });
  const HRESULT adding = page.view->AddScriptToExecuteOnDocumentCreated(script->c_str(), added);
  added->Release();
  return adding;
}

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// The loader beside the executable, as the host finds it.
CreateEnvironment loaderBesideExecutable() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (length == 0 || length == MAX_PATH) return nullptr;
  PathRemoveFileSpecW(path);
  const std::wstring loader = std::wstring(path) + L"\\WebView2Loader.dll";
  HMODULE module = LoadLibraryExW(loader.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module) return nullptr;
  return reinterpret_cast<CreateEnvironment>(
      reinterpret_cast<void*>(GetProcAddress(module, "CreateCoreWebView2EnvironmentWithOptions")));
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
  CreateEnvironment createEnvironment = loaderBesideExecutable();
  if (!createEnvironment) return 1;

  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = windowProcedure;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = L"BareWebView2";
  RegisterClassExW(&windowClass);
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  RECT frame{0, 0, kWidth, kHeight};
  AdjustWindowRectEx(&frame, style, FALSE, 0);
  static Page page;  // the process's end is the page's end
  page.withScript = commandLine && std::wstring_view(commandLine) == L"script";
  page.window = CreateWindowExW(0, L"BareWebView2", L"Bare WebView2", style, CW_USEDEFAULT, CW_USEDEFAULT,
                                frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
  if (!page.window) return 1;
  ShowWindow(page.window, SW_SHOW);

  auto* controllerCreated = makeHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
      IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
      [](HRESULT result, ICoreWebView2Controller* controller) {
        if (FAILED(result) || FAILED(showPage(page, controller))) PostQuitMessage(1);
        return S_OK;
      });
  auto* environmentCreated = makeHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
      IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
      [controllerCreated](HRESULT result, ICoreWebView2Environment* environment) {
        if (FAILED(result) || !environment) {
          PostQuitMessage(1);
          return S_OK;
        }
        page.environment = ComPtr<ICoreWebView2Environment>::share(environment);
        if (FAILED(environment->CreateCoreWebView2Controller(page.window, controllerCreated))) PostQuitMessage(1);
        return S_OK;
      });
  const HRESULT started = createEnvironment(nullptr, nullptr, nullptr, environmentCreated);
  environmentCreated->Release();
  if (FAILED(started)) return 1;

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  controllerCreated->Release();
  return static_cast<int>(message.wParam);
}

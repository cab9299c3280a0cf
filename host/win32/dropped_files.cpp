// Win32, WebView2 and portable C++ only.
#include "win32/dropped_files.h"

#include <string>

#include "platform/win32/wide_text.h"
#include "win32/com_handler.h"
#include "win32/web_view.h"

namespace tarnwick::win32 {
namespace {

constexpr const wchar_t* kDropMessage = L"files dropped";

// Gives an empty pointer when the arguments do not offer the Args2 interface or hold no
// collection, so callers test the result before using it.
ComPtr<ICoreWebView2ObjectCollectionView> objectsOf(ICoreWebView2WebMessageReceivedEventArgs* args) {
  ComPtr<ICoreWebView2WebMessageReceivedEventArgs2> withObjects;
  ComPtr<ICoreWebView2ObjectCollectionView> objects;
  if (SUCCEEDED(args->QueryInterface(IID_ICoreWebView2WebMessageReceivedEventArgs2,
                                     reinterpret_cast<void**>(withObjects.put()))) &&
      withObjects)
    withObjects->get_AdditionalObjects(objects.put());
  return objects;
}

// Copies a string that WebView2 allocated for the caller and frees the original with
// CoTaskMemFree. Null gives an empty string.
std::wstring takeWide(LPWSTR text) {
  std::wstring taken = text ? text : L"";
  if (text) CoTaskMemFree(text);
  return taken;
}

}  // namespace

bool carriesObjects(ICoreWebView2WebMessageReceivedEventArgs* args) {
  auto objects = objectsOf(args);
  UINT32 count = 0;
  return objects && SUCCEEDED(objects->get_Count(&count)) && count > 0;
}

std::vector<std::filesystem::path> droppedPaths(ICoreWebView2WebMessageReceivedEventArgs* args) {
  std::vector<std::filesystem::path> paths;
  auto objects = objectsOf(args);
  UINT32 count = 0;
  if (!objects || FAILED(objects->get_Count(&count))) return paths;
  for (UINT32 index = 0; index < count; ++index) {
    ComPtr<IUnknown> object;
    ComPtr<ICoreWebView2File> file;
    if (FAILED(objects->GetValueAtIndex(index, object.put())) || !object ||
        FAILED(object->QueryInterface(IID_ICoreWebView2File, reinterpret_cast<void**>(file.put()))) || !file)
      continue;  // not a file: the page passes nothing else
    LPWSTR path = nullptr;
    // A file whose path is empty or cannot be read is left out, so the result can be shorter than
    // the collection.
    if (SUCCEEDED(file->get_Path(&path))) {
      std::wstring taken = takeWide(path);
      if (!taken.empty()) paths.emplace_back(std::move(taken));
    }
  }
  return paths;
}

Status takeDroppedFiles(ICoreWebView2* view, FilesDropped onDropped) {
  auto* handler = makeHandler<ICoreWebView2WebMessageReceivedEventHandler>(
      IID_ICoreWebView2WebMessageReceivedEventHandler,
      [onDropped = std::move(onDropped)](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
        if (!carriesObjects(args)) return S_OK;
        LPWSTR source = nullptr;
        args->get_Source(&source);
        const std::wstring document = takeWide(source);
        auto address = platform::win32::utf8FromWide(document);
        // The document's address is checked before the text and the paths are read, so a message
        // from elsewhere never reaches onDropped. S_OK is returned all the same, since an ignored
        // message is no failure.
        if (!address || !isPageAddress(*address)) return S_OK;
        LPWSTR text = nullptr;
        // TryGetWebMessageAsString fails when the message is not a string; such a message is
        // ignored like one with another text.
        if (FAILED(args->TryGetWebMessageAsString(&text)) || takeWide(text) != kDropMessage) return S_OK;
        auto paths = droppedPaths(args);
        if (!paths.empty() && onDropped) onDropped(paths);
        return S_OK;
      });
  EventRegistrationToken token;
  const HRESULT added = view->add_WebMessageReceived(handler, &token);
  // Gives up the reference from makeHandler. Once registered, the handler lives on by the view's
  // own reference; if registering failed, this deletes it.
  handler->Release();
  if (FAILED(added)) return fail("cannot receive the files dropped on the page");
  return Done{};
}

}  // namespace tarnwick::win32

// The desktop's default handler on Windows: the shell's "open" verb. Win32
// and portable C++ may live here.
#include "platform/win32/default_handler_win32.h"

#include <shellapi.h>

#include "platform/default_handler.h"
#include "platform/win32/system_error.h"
#include "platform/win32/wide_text.h"

namespace tarnwick::platform {
namespace win32 {
namespace {

// The shell may hand the address to an extension that needs COM on the
// calling thread (a worker of the host). A thread whose apartment is set
// already keeps it.
class ComApartment {
 public:
  ComApartment() : initialized_(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
  ~ComApartment() {
    if (SUCCEEDED(initialized_)) ::CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  HRESULT initialized_;
};

// ShellExecuteW answers a value above 32 on success. Below it: 0 when the
// system is out of memory or resources, else an SE_ERR_ code, which is a
// Win32 error code itself except for these.
DWORD errorCodeOf(INT_PTR result) {
  switch (result) {
    case 0:
      return ERROR_NOT_ENOUGH_MEMORY;
    case SE_ERR_SHARE:
      return ERROR_SHARING_VIOLATION;
    case SE_ERR_ASSOCINCOMPLETE:
    case SE_ERR_NOASSOC:
      return ERROR_NO_ASSOCIATION;
    case SE_ERR_DDETIMEOUT:
    case SE_ERR_DDEFAIL:
    case SE_ERR_DDEBUSY:
      return ERROR_DDE_FAIL;
    case SE_ERR_DLLNOTFOUND:
      return ERROR_DLL_NOT_FOUND;
    default:
      return static_cast<DWORD>(result);
  }
}

}  // namespace

Status shellOpen(const std::string& address, ShellExecuteFunction shellExecute) {
  auto wideAddress = wideFromUtf8(address);
  if (!wideAddress) return fail("the address is not UTF-8: " + wideAddress.error());
  ComApartment apartment;
  const auto result = reinterpret_cast<INT_PTR>(
      shellExecute(nullptr, L"open", wideAddress->c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (result > 32) return Done{};
  return fail("the shell did not open it: " + systemText(errorCodeOf(result)));
}

}  // namespace win32

Status openWithDefaultHandler(const std::string& address) { return win32::shellOpen(address, ::ShellExecuteW); }

}  // namespace tarnwick::platform

// The reparse data of a symbolic link or a junction, laid out as
// FSCTL_GET_REPARSE_POINT answers it and FSCTL_SET_REPARSE_POINT takes it:
// the header, the names' offsets and lengths, a symbolic link's flags, then
// the substitute name and the print name, each followed by a NUL.
#pragma once

#include <windows.h>

#include <string>

namespace tarnwick::testing {

std::string reparseData(DWORD tag, const std::wstring& substitute, const std::wstring& print, DWORD flags = 0);

}  // namespace tarnwick::testing

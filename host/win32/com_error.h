// COM failure codes as the host's error texts. Win32 and portable C++ only.
#pragma once

#include <windows.h>

#include <string>

namespace tarnwick::win32 {

// The system's message for the code, when it has one, then the code:
// "The system cannot find the file specified. (HRESULT 0x80070002)".
std::string comErrorText(HRESULT code);

}  // namespace tarnwick::win32

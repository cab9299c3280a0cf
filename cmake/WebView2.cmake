# The WebView2 SDK of the Windows build: the NuGet package
# Microsoft.Web.WebView2 at the version pinned in tools/webview2/webview2.csproj,
# restored by scripts/restore-webview2.sh into TARNWICK_WEBVIEW2_PACKAGES.
# Nothing of the SDK is in the tree.
#
# When the package is there it is checked against the pinned SHA-512, and
# this defines:
#   TARNWICK_WEBVIEW2_INCLUDE_DIR  the folder of WebView2.h and WebView2EnvironmentOptions.h
#   TARNWICK_WEBVIEW2_LOADER_DLL   the x64 WebView2Loader.dll
#   WebView2::sdk                  the headers and the loader, for target_link_libraries
# and sets TARNWICK_WEBVIEW2_FOUND and TARNWICK_WEBVIEW2_VERSION. When it is
# not there, TARNWICK_WEBVIEW2_FOUND is false and the parts that need the SDK
# are left out of the build.
set(TARNWICK_WEBVIEW2_PACKAGES "${TARNWICK_WINDOWS_PREFIX}/nuget" CACHE PATH
  "NuGet packages folder that holds the restored WebView2 SDK (scripts/restore-webview2.sh)")
set(TARNWICK_WEBVIEW2_FOUND FALSE)

function(tarnwick_find_webview2)
  set(pin_file ${PROJECT_SOURCE_DIR}/tools/webview2/webview2.csproj)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${pin_file})
  file(READ ${pin_file} pins)
  string(REGEX MATCH "Include=\"Microsoft\\.Web\\.WebView2\" Version=\"\\[([0-9.]+)\\]\"" found "${pins}")
  set(version "${CMAKE_MATCH_1}")
  string(REGEX MATCH "<WebView2PackageSha512>([0-9a-f]+)</WebView2PackageSha512>" found "${pins}")
  set(pinned_sha512 "${CMAKE_MATCH_1}")
  if(NOT version OR NOT pinned_sha512)
    message(FATAL_ERROR "${pin_file} pins no exact version and SHA-512 of Microsoft.Web.WebView2")
  endif()
  set(TARNWICK_WEBVIEW2_VERSION ${version} PARENT_SCOPE)

  set(package ${TARNWICK_WEBVIEW2_PACKAGES}/microsoft.web.webview2/${version})
  set(nupkg ${package}/microsoft.web.webview2.${version}.nupkg)
  if(NOT EXISTS ${nupkg})
    message(STATUS "WebView2 SDK ${version}: not restored in ${TARNWICK_WEBVIEW2_PACKAGES}; "
                   "what needs it is not built")
    return()
  endif()
  file(SHA512 ${nupkg} sha512)
  if(NOT sha512 STREQUAL pinned_sha512)
    message(FATAL_ERROR "${nupkg} is not the pinned package: its SHA-512 is ${sha512}, not ${pinned_sha512}")
  endif()

  # Paths found for another version are looked for afresh.
  if(NOT "${TARNWICK_WEBVIEW2_FOUND_IN}" STREQUAL "${package}")
    unset(TARNWICK_WEBVIEW2_INCLUDE_DIR CACHE)
    unset(TARNWICK_WEBVIEW2_LOADER_DLL CACHE)
    set(TARNWICK_WEBVIEW2_FOUND_IN "${package}" CACHE INTERNAL "")
  endif()
  find_path(TARNWICK_WEBVIEW2_INCLUDE_DIR WebView2.h PATHS ${package}/build/native/include
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED DOC "The WebView2 SDK's include folder")
  find_file(TARNWICK_WEBVIEW2_LOADER_DLL WebView2Loader.dll PATHS ${package}/build/native/x64
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED DOC "The WebView2 SDK's x64 loader")
  if(NOT EXISTS ${TARNWICK_WEBVIEW2_INCLUDE_DIR}/WebView2EnvironmentOptions.h)
    message(FATAL_ERROR "${TARNWICK_WEBVIEW2_INCLUDE_DIR} holds WebView2.h but not WebView2EnvironmentOptions.h")
  endif()
  # A PE image whose header names the x86-64 machine (0x8664, stored low byte
  # first) at the offset that the DOS header gives.
  file(READ ${TARNWICK_WEBVIEW2_LOADER_DLL} dos_magic LIMIT 2 HEX)
  file(READ ${TARNWICK_WEBVIEW2_LOADER_DLL} pe_offset_bytes OFFSET 60 LIMIT 4 HEX)
  string(REGEX REPLACE "(..)(..)(..)(..)" "0x\\4\\3\\2\\1" pe_offset "${pe_offset_bytes}")
  math(EXPR pe_offset "${pe_offset}")
  file(READ ${TARNWICK_WEBVIEW2_LOADER_DLL} pe_header OFFSET ${pe_offset} LIMIT 6 HEX)
  if(NOT dos_magic STREQUAL "4d5a" OR NOT pe_header STREQUAL "504500006486")
    message(FATAL_ERROR "${TARNWICK_WEBVIEW2_LOADER_DLL} is not an x64 Windows DLL")
  endif()

  # WebView2.h includes "EventToken.h", which Windows' case-blind file system
  # finds; MinGW-w64 ships the same header as eventtoken.h.
  set(compat ${CMAKE_BINARY_DIR}/webview2-compat)
  file(CONFIGURE OUTPUT ${compat}/EventToken.h
    CONTENT "// MinGW-w64 names this header in lower case.\n#include <eventtoken.h>\n")

  add_library(WebView2::sdk INTERFACE IMPORTED GLOBAL)
  # Imported include folders are system folders: the SDK's MSVC pragmas raise
  # no warnings.
  target_include_directories(WebView2::sdk INTERFACE ${TARNWICK_WEBVIEW2_INCLUDE_DIR} ${compat})
  # MinGW-w64's linker links against a DLL itself.
  target_link_libraries(WebView2::sdk INTERFACE ${TARNWICK_WEBVIEW2_LOADER_DLL})
  set(TARNWICK_WEBVIEW2_FOUND TRUE PARENT_SCOPE)
  message(STATUS "WebView2 SDK ${version}: ${package}")
endfunction()

tarnwick_find_webview2()

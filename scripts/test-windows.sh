#!/usr/bin/env bash
# The Windows tests: installs the MinGW-w64 cross compilers, Wine and an X
# server, builds the Windows host (tarnwick.exe), its package
# (out/windows/Tarnwick/ and out/windows/Tarnwick.zip) and the tests as
# Windows programs (CMake preset "windows"), and runs them under Wine. The
# task dialog and host tests need a display: without one an Xvfb server is
# started for them. The whole tune-up under Wine has its page drawn by
# Debian's chromium-headless-shell (tests/win32/chromium/).
#
# With --build-only [targets...] it installs and builds, and runs nothing.
#
# The build folder is build/windows, or TARNWICK_WINDOWS_BUILD when set; the
# libraries built for Windows (GoogleTest, Brotli) go to <build folder>-prefix,
# and the WebView2 SDK, restored with the dotnet client, to its nuget/ folder.
set -euo pipefail
source "$(dirname "$0")/wine-address-space.sh"
cd "$(dirname "$0")/.."
started=$SECONDS

packages=(
  cmake ninja-build pkg-config dpkg-dev
  g++-mingw-w64-x86-64-posix googletest nlohmann-json3-dev
  wine wine64 xvfb xauth xdotool imagemagick icoutils zip
  chromium-headless-shell
  nodejs npm
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
# Node.js may come from elsewhere than Debian; any node >= 18 with npm serves.
if command -v node >/dev/null && command -v npm >/dev/null; then
  missing=("${missing[@]/nodejs}"); missing=("${missing[@]/npm}")
fi
read -r -a missing <<<"${missing[*]}"
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo_cmd=(); [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  # Another apt may hold the lock: wait for it rather than fail.
  apt_options=(-o DPkg::Lock::Timeout=900 -o Acquire::Retries=3)
  "${sudo_cmd[@]}" apt-get "${apt_options[@]}" update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get "${apt_options[@]}" install -y -qq "${missing[@]}" >/dev/null
fi

build=${TARNWICK_WINDOWS_BUILD:-$PWD/build/windows}
prefix=$build-prefix
toolchain=$PWD/cmake/MinGW-w64-x86_64.cmake
export WINEPREFIX=$build/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

# GoogleTest from Debian's sources, built for Windows once per prefix.
if [ ! -f "$prefix/lib/cmake/GTest/GTestConfig.cmake" ]; then
  echo "== GoogleTest for Windows"
  cmake -S /usr/src/googletest -B "$build-googletest" -G Ninja --toolchain "$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -Dgtest_force_shared_crt=ON -Dgtest_disable_pthreads=ON >/dev/null
  cmake --build "$build-googletest" -j2 >/dev/null
  cmake --install "$build-googletest" >/dev/null
fi
# Brotli from Debian's source package, built for Windows once per prefix.
if [ ! -f "$prefix/lib/libbrotlidec-static.a" ] || [ ! -f "$prefix/lib/libbrotlienc-static.a" ]; then
  echo "== Brotli for Windows"
  bash scripts/brotli-for-windows.sh "$prefix" "$build-brotli" "$toolchain"
fi
# The WebView2 SDK, pinned in tools/webview2/. Without dotnet only what needs
# the SDK is left out.
webview2_packages=$prefix/nuget
if command -v dotnet >/dev/null; then
  echo "== WebView2 SDK"
  bash scripts/restore-webview2.sh "$webview2_packages"
else
  echo "dotnet is not installed, so the WebView2 SDK is not restored and what needs it is not built or tested."
fi
# The page's bundler.
[ -d node_modules/esbuild ] || npm ci --no-audit --no-fund --loglevel=error
# The JSON library is headers only: its headers and package files are staged
# in the prefix, so that no other header of this machine reaches the cross
# compiler.
mkdir -p "$prefix/include" "$prefix/share/cmake"
ln -sfn /usr/include/nlohmann "$prefix/include/nlohmann"
rm -rf "$prefix/share/cmake/nlohmann_json"
cp -r /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"

echo "== build"
cmake --preset windows -B "$build" -DTARNWICK_WINDOWS_PREFIX="$prefix" \
  -DTARNWICK_WEBVIEW2_PACKAGES="$webview2_packages" >/dev/null
# --build-only [targets...]: what the Windows main job needs, and no tests.
if [ "${1:-}" = "--build-only" ]; then
  shift
  cmake --build "$build" -j2 ${1:+--target "$@"}
  exit 0
fi
cmake --build "$build" -j2

# A display for the task dialogs.
source scripts/wine-display.sh

echo "== tests (Wine)"
status=0
ctest --test-dir "$build" --output-on-failure || status=$?
# What was skipped, and why: the tests say so.
awk '/: Skipped$/ { getline reason; next }
     /^\[  SKIPPED \] .* \([0-9]+ ms\)$/ && reason != "" {
       sub(/^\[  SKIPPED \] /, ""); sub(/ \([0-9]+ ms\)$/, ""); print "  skipped " $0 ": " reason; reason = "" }' \
  "$build/Testing/Temporary/LastTest.log" 2>/dev/null || true
package=out/windows/Tarnwick
if [ -f "$package/tarnwick.exe" ]; then
  echo "== package: $package ($(du -sk "$package" | cut -f1) KiB), $package.zip and its sum, $package.zip.sha256"
fi
echo "== Windows tests took $((SECONDS - started)) s"
exit "$status"

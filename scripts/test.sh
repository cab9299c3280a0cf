#!/usr/bin/env bash
# The test command: installs what it needs, builds, and runs every test
# (C++ unit and integration tests, the page's tests, the real host in a real
# window under Xvfb, the Windows build's tests under Wine, and the Windows
# package's second build, which must give the same bytes).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build=build/test
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWICK_PAGE_CONSOLE=ON \
  -DTARNWICK_DRIVE_C="$PWD/$build/drive_c" >/dev/null
cmake --build "$build" -j2

echo "== page tests"
node --test page/

# Where access rights matter, tests also run as an ordinary user: it must
# reach the build and its drive folder.
user=$(bash scripts/ordinary-user.sh)
folder=$PWD
while [ "$folder" != / ]; do
  if ! setpriv --reuid="$user" --regid="$user" --clear-groups -- test -x "$folder"; then
    echo "letting $user pass through $folder"
    chmod o+x "$folder"
  fi
  folder=$(dirname "$folder")
done

echo "== host tests"
TARNWICK_TEST_USER="$user" E2E_ARTEFACTS="$PWD/out/e2e" ctest --test-dir "$build" --output-on-failure -j2

echo "== file tests as the ordinary user $user"
bash scripts/test-unprivileged.sh "$build" "$user"

echo "== windows tests (MinGW-w64 build under Wine)"
bash scripts/test-windows.sh

echo "== the Windows package, rebuilt in another folder, is the same bytes"
bash scripts/check-reproducible-windows.sh

#!/usr/bin/env bash
# Checks that the Windows package rebuilds to the same bytes: builds it a
# second time from a copy of the same sources in another folder, with
# another umask, time zone and locale, later and without a compiler cache,
# and compares tarnwick.exe, Tarnwick.zip and Tarnwick.zip.sha256 with those
# that scripts/test-windows.sh left. On a difference it names the file and
# where the bytes differ: the PE header fields and the sections, and any
# folder of either build that the file names; the zip entries. (diffoscope
# shows every byte, but without its minutes of disassembly a PE file only as
# a hexadecimal dump: it is named for a closer look.)
#   bash scripts/check-reproducible-windows.sh [first build folder]
# The first build folder defaults to build/windows (TARNWICK_WINDOWS_BUILD
# when set); the second build reuses its prefix (GoogleTest, Brotli, the
# WebView2 SDK; copied to another folder) and its Wine prefix. The first
# package is brought up to date before (a no-op after a fresh build).
set -euo pipefail
source "$(dirname "$0")/wine-address-space.sh"
cd "$(dirname "$0")/.."
started=$SECONDS

first_build=${1:-${TARNWICK_WINDOWS_BUILD:-$PWD/build/windows}}
first_build=$(realpath "$first_build")
first_prefix=$first_build-prefix
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$first_build/CMakeCache.txt"; }
first_package=$(cache_value TARNWICK_WINDOWS_PACKAGE_DIR)
if [ -z "$first_package" ] || [ ! -f "$first_package/tarnwick.exe" ] || [ ! -f "$first_package.zip.sha256" ]; then
  echo "no Windows package built in $first_build: run scripts/test-windows.sh first" >&2
  exit 1
fi
# Pack the page, in either build, under the first build's Wine prefix.
export WINEPREFIX=$first_build/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# The first package as the working tree stands: the zip takes the time of the
# commit checked out, which may have changed since it was packed.
cmake --build "$first_build" -j2 --target windows_package_zip >/dev/null
package_name=$(basename "$first_package")
files=("$package_name/tarnwick.exe" "$package_name.zip" "$package_name.zip.sha256")

# The second build's folders: other names, of other lengths, elsewhere.
root=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-rebuild.XXXXXX")
source=$root/another/checkout/of/the/sources
build=$root/build
prefix=$root/windows-prefix
package=$root/package/$package_name

# The sources as the first build saw them: the commit's files and what the
# working tree changed or added (nothing, in a clean clone). The copy has no
# git history, so it is given the commit's time.
epoch=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
mkdir -p "$source"
git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
  tar --null --files-from=- -cf - | (umask 0027 && tar -xf - --no-same-permissions -C "$source")
ln -s "$PWD/node_modules" "$source/node_modules"
cp -a "$first_prefix" "$prefix"

# Another locale: Turkish (its case rules trip code that assumes English
# ones), compiled here when the machine has the definitions; else whichever
# of C.UTF-8 and POSIX the first build did not have.
locale_env=(LC_ALL=C.UTF-8 LANG=C.UTF-8)
[ "${LC_ALL:-${LANG:-}}" != C.UTF-8 ] || locale_env=(LC_ALL=POSIX LANG=POSIX)
if command -v localedef >/dev/null && [ -f /usr/share/i18n/locales/tr_TR ]; then
  mkdir -p "$root/locale"
  if localedef --quiet -i tr_TR -f UTF-8 "$root/locale/tr_TR.UTF-8" 2>/dev/null ||
     [ -d "$root/locale/tr_TR.UTF-8" ]; then
    locale_env=(LOCPATH="$root/locale" LC_ALL=tr_TR.UTF-8 LANG=tr_TR.UTF-8)
  fi
fi

echo "second build in $root: umask 0027, TZ=<+1345>-13:45, ${locale_env[*]}"
log=$root/build.log
if ! (
  umask 0027
  export TZ='<+1345>-13:45' SOURCE_DATE_EPOCH=$epoch "${locale_env[@]}"
  # A compiler cache would hand back the first build's objects and hide what
  # the folder or the clock leaves in them.
  unset CMAKE_C_COMPILER_LAUNCHER CMAKE_CXX_COMPILER_LAUNCHER
  export CCACHE_DISABLE=1
  cd "$source"
  cmake --preset windows -B "$build" -DTARNWICK_WINDOWS_PREFIX="$prefix" \
    -DTARNWICK_WEBVIEW2_PACKAGES="$prefix/nuget" -DTARNWICK_WINDOWS_PACKAGE_DIR="$package" \
    -DTARNWICK_BUILD_TESTS=OFF
  # Only what the package needs.
  cmake --build "$build" -j2 --target windows_package_zip
) >"$log" 2>&1; then
  tail -n 40 "$log" >&2
  echo "the second build failed; its folders and log ($log) are kept" >&2
  exit 1
fi

objdump=x86_64-w64-mingw32-objdump
# What differs between two PE files: the header fields that objdump prints,
# then each section holding differing bytes, with their count.
pe_differences() {
  diff <("$objdump" -p "$1" | sed 1,2d) <("$objdump" -p "$2" | sed 1,2d) | grep '^[<>]' | head -n 20 || true
  # Sections by their place in the file (name, offset, size); those without
  # contents in the file (.bss) have none.
  "$objdump" -h "$1" | awk '$1 ~ /^[0-9]+$/ && $6 !~ /^0+$/ { print $2, $6, $3 }' |
    while read -r name offset size; do echo "$name $((16#$offset)) $((16#$size))"; done >"$root/sections"
  { cmp -l "$1" "$2" || true; } | awk -v sections="$root/sections" '
    BEGIN { while ((getline line < sections) > 0) { split(line, f, " ")
              name[++n] = f[1]; start[n] = f[2] + 0; size[n] = f[3] + 0 } }
    { offset = $1 - 1; where = "headers or the space between sections"
      for (i = 1; i <= n; i++) if (offset >= start[i] && offset < start[i] + size[i]) { where = name[i]; break }
      if (!(where in count)) { order[++k] = where; first[where] = offset }
      count[where]++ }
    END { for (i = 1; i <= k; i++)
            printf "  %s: %d bytes differ, the first at file offset 0x%x\n", order[i], count[order[i]], first[order[i]] }'
  if [ "$(stat -c %s "$1")" != "$(stat -c %s "$2")" ]; then
    echo "  sizes: $(stat -c %s "$1") and $(stat -c %s "$2") bytes"
  fi
}
# The folders of either build that a file names.
folders_named() {
  local file=$1 folder
  shift
  for folder in "$@"; do
    grep -qaF "$folder" "$file" && echo "  $file names the build machine's folder $folder"
  done
  return 0
}
explain() {
  local name=$1 a=$2 b=$3
  case $name in
    *.exe | *.debug)
      pe_differences "$a" "$b"
      folders_named "$a" "$PWD" "$first_build" "$first_prefix"
      folders_named "$b" "$root" ;;
    # Each entry's attributes and time, and its size and CRC.
    *.zip) diff <(zipinfo "$a" | sed 1d; unzip -lv "$a" | sed 1d) <(zipinfo "$b" | sed 1d; unzip -lv "$b" | sed 1d) |
             grep '^[<>]' | head -n 40 || true ;;
    *) diff "$a" "$b" | head -n 10 || true ;;
  esac
}

first_out=$(dirname "$first_package") second_out=$(dirname "$package")
status=0
for file in "${files[@]}"; do
  if cmp -s "$first_out/$file" "$second_out/$file"; then
    echo "same bytes: $file"
    continue
  fi
  status=1
  echo "DIFFERS: $file ($first_out/$file and $second_out/$file)"
  explain "$file" "$first_out/$file" "$second_out/$file"
done
# The executable names its debug file by a checksum: when that differs, so
# does the debug file, which says why.
debug=host/win32/tarnwick.exe.debug
if [ "$status" -ne 0 ] && ! cmp -s "$first_build/$debug" "$build/$debug"; then
  echo "DIFFERS: the debug file that tarnwick.exe names ($first_build/$debug and $build/$debug)"
  explain tarnwick.exe.debug "$first_build/$debug" "$build/$debug"
fi

if [ "$status" -eq 0 ]; then
  rm -rf "$root"
  echo "== the Windows package rebuilds to the same bytes ($(cut -c1-16 "$first_package.zip.sha256")...); the check took $((SECONDS - started)) s"
else
  echo "== the Windows package does not rebuild to the same bytes; the second build is kept in $root (took $((SECONDS - started)) s)" >&2
  echo "   every differing byte: diffoscope <first file> <second file>" >&2
fi
exit "$status"

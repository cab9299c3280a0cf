#!/usr/bin/env bash
# Builds Brotli (common, decoder and encoder, static) for 64-bit Windows from
# Debian's own source package and installs it into a prefix:
#   bash scripts/brotli-for-windows.sh <prefix> <work folder> <toolchain file>
#
# The host's asset store decodes with it; the build tool that packs the page
# (run under Wine in the Windows build) encodes with it. Debian's source is
# the one that its Linux packages are built from, security fixes included.
# apt fetches it only from a "deb-src" entry: where the machine has none for
# the Debian archive, one is added (a file of this project's own under
# /etc/apt/sources.list.d/) for the same addresses and suites that its "deb"
# entries use.
set -euo pipefail

prefix=$1 work=$2 toolchain=$3
# The added entries: one-line and deb822 forms, like the entries they copy.
own_list=/etc/apt/sources.list.d/tarnwick-debian-sources.list
own_sources=/etc/apt/sources.list.d/tarnwick-debian-sources.sources
sudo_cmd=(); [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
apt_options=(-o DPkg::Lock::Timeout=900 -o Acquire::Retries=3)

# The Debian archive's "deb" entries as "deb-src" entries: one-line entries
# that name the archive, and deb822 stanzas signed with the archive's key.
one_line_entries() {
  local list
  for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$list" ] && [ "$list" != "$own_list" ] || continue
    grep -E '^deb[[:space:]].*debian' "$list" | sed -E 's/^deb[[:space:]]/deb-src /' || true
  done
}
deb822_entries() {
  local list
  for list in /etc/apt/sources.list.d/*.sources; do
    [ -f "$list" ] && [ "$list" != "$own_sources" ] || continue
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /debian-archive-keyring/ && /(^|\n)Types:[^\n]*deb([ \n]|$)/ {
           sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print }' "$list"
  done
}

write_entries() {
  local file=$1 entries=$2
  [ -n "$entries" ] || return 0
  echo "adding the Debian archive's source entries: $file"
  printf '# Source entries for the Debian archive this machine uses (Tarnwick'"'"'s Windows build).\n%s\n' \
    "$entries" | "${sudo_cmd[@]}" tee "$file" >/dev/null
}

if ! apt-get source --print-uris brotli >/dev/null 2>&1; then
  one_line=$(one_line_entries) deb822=$(deb822_entries)
  if [ -z "$one_line$deb822" ]; then
    echo "no Debian archive entry in the apt lists to take Brotli's source from" >&2
    exit 1
  fi
  write_entries "$own_list" "$one_line"
  write_entries "$own_sources" "$deb822"
  "${sudo_cmd[@]}" apt-get "${apt_options[@]}" update -qq
fi

rm -rf "$work" && mkdir -p "$work"
# The source of the release the machine runs, from which its Linux library
# (libbrotli-dev) was built; apt checks the files against the archive's
# signed source index.
release=$(. /etc/os-release && echo "$VERSION_CODENAME")
(cd "$work" && apt-get source -qq "brotli/$release" 2>&1 | grep -v -e '^dpkg-source: info' -e 'unsandboxed' >&2 || true)
dsc=$(find "$work" -maxdepth 1 -name 'brotli_*.dsc' | head -n 1)
source_folder=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'brotli-*' | head -n 1)
if [ -z "$dsc" ] || [ ! -f "$source_folder/CMakeLists.txt" ]; then
  echo "cannot fetch Brotli's source package (brotli/$release) with apt-get source" >&2
  exit 1
fi
echo "Brotli for Windows from Debian's source package $(basename "$dsc" .dsc)"

# Only the static libraries: the host links them into its executables.
if ! cmake -S "$source_folder" -B "$work/build" -G Ninja --toolchain "$toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DBROTLI_DISABLE_TESTS=ON >"$work/configure.log" 2>&1; then
  cat "$work/configure.log" >&2
  exit 1
fi
cmake --build "$work/build" -j2 --target brotlicommon-static brotlidec-static brotlienc-static >/dev/null
mkdir -p "$prefix/include" "$prefix/lib"
rm -rf "$prefix/include/brotli"
cp -r "$source_folder/c/include/brotli" "$prefix/include/"
cp "$work/build"/libbrotli{common,dec,enc}-static.a "$prefix/lib/"

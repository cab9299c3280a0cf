#!/bin/sh
# What a user downloads: the package's tarnwick.exe carries no debug
# information (that stays in the build folder), the zip holds no debug file,
# and the zip's sum file verifies with sha256sum.
#   package_test.sh <objdump> <package folder>
set -u
objdump=$1
package=$2
zip=$package.zip
failed=0
debug=$("$objdump" -h "$package/tarnwick.exe" | awk '$2 ~ /^\.debug/ { print $2 }')
if [ -n "$debug" ]; then echo "the packaged tarnwick.exe carries debug sections:" $debug; failed=1; fi
"$objdump" -h "$package/tarnwick.exe" | grep -q '\.gnu_debuglink' || { echo "the packaged tarnwick.exe names no debug file"; failed=1; }
if cmake -E tar tf "$zip" | grep -q '\.debug$'; then echo "the zip holds a debug file"; failed=1; fi
[ -f "$zip.sha256" ] || { echo "no sum file $zip.sha256"; exit 1; }
(cd "$(dirname "$zip")" && sha256sum -c "$(basename "$zip").sha256") || { echo "the sum does not verify"; failed=1; }
echo "packaged tarnwick.exe: $(stat -c %s "$package/tarnwick.exe") bytes"
exit "$failed"

#!/usr/bin/env bash
# Runs the file-service tests whose outcome depends on access rights as an
# ordinary user: unreadable profiles and folders, read-only files, and the
# removals raced by links. Usage: test-unprivileged.sh <build folder> <user>
set -euo pipefail
build=$1 user=$2

# The test program runs from a folder of its own that the user can reach,
# wherever the build folder lies.
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
chmod 755 "$folder"
cp "$build/tests/fs/fs_tests" "$folder/"
setpriv --reuid="$user" --regid="$user" --clear-groups -- \
  env HOME="$folder" TMPDIR=/tmp "$folder/fs_tests" --gtest_filter='Unprivileged*:RemovalLinks*' --gtest_brief=1

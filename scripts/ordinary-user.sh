#!/usr/bin/env bash
# The ordinary user that the tests run as where access rights matter (root
# reads and writes everything): created once, without a home or a login
# shell. Prints its name. Needs root.
set -euo pipefail
user=tarnwick-tester
if ! id -u "$user" >/dev/null 2>&1; then
  useradd --system --no-create-home --shell /usr/sbin/nologin "$user"
fi
echo "$user"

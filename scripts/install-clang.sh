#!/usr/bin/env bash
# Installs clang and its runtime libraries (sanitizers, libFuzzer) from
# Debian when the runtime named by the argument is missing:
#
#   scripts/install-clang.sh <runtime>      e.g. asan, tsan, fuzzer
set -euo pipefail
runtime=${1:?usage: $0 <runtime>}
if command -v clang++ >/dev/null &&
   ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt."$runtime"-x86_64.a >/dev/null 2>&1; then
  exit 0
fi
sudo_cmd=(); [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq clang libclang-rt-dev >/dev/null

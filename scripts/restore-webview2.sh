#!/usr/bin/env bash
# Restores the pinned WebView2 SDK (tools/webview2/webview2.csproj) with the
# dotnet client into a NuGet packages folder of the build:
#   bash scripts/restore-webview2.sh <packages folder>
# The package lands in <packages folder>/microsoft.web.webview2/<version>/;
# the restore's own bookkeeping goes to <packages folder>/obj, so nothing is
# written into the source tree. cmake/WebView2.cmake checks what arrived.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=$1
export DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 DOTNET_SKIP_FIRST_TIME_EXPERIENCE=1
dotnet restore tools/webview2/webview2.csproj --packages "$packages" \
  -p:BaseIntermediateOutputPath="$packages/obj/" --verbosity quiet

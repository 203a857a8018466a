#!/usr/bin/env bash
# CTest's emulator for the Windows test programs: runs one of them under the Wine prefix and the virtual
# display of its build folder, starting both on first use. SORVIN_WINE_DPI picks a prefix with another DPI.
set -eu
exe=$1
shift
build=$(cd "$(dirname "$exe")" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
dpi=${SORVIN_WINE_DPI:-96}
"$here/wine-session.sh" start "$build" "$dpi"
eval "$("$here/wine-session.sh" env "$build" "$dpi")"
exec wine "$exe" "$@"

#!/usr/bin/env bash
# Owns the virtual display and the Wine servers of one build folder.
#   wine-session.sh start <build-dir> [dpi]   prepare the prefix for dpi (96 by default), start Xvfb and a
#                                             persistent wineserver; safe to call again and concurrently
#                                             (SORVIN_WINE_PREFIX=<name> picks a prefix of that name instead,
#                                             for tests that write the prefix's registry and profile)
#   wine-session.sh stop <build-dir>          end every wineserver and the Xvfb this folder started
#   wine-session.sh env <build-dir> [dpi]     print the environment a Wine program of this folder needs
set -eu
cmd=$1
build=$(cd "$2" && pwd)
dpi=${3:-96}
state="$build/wine-session"
mkdir -p "$state"

prefix_for() {
    if [ -n "${SORVIN_WINE_PREFIX:-}" ]; then
        echo "$build/wineprefix-${SORVIN_WINE_PREFIX}-$1"
    elif [ "$1" = 96 ]; then echo "$build/wineprefix"; else echo "$build/wineprefix-$1"; fi
}

print_env() {
    local prefix
    prefix=$(prefix_for "$dpi")
    echo "export WINEPREFIX='$prefix'"
    echo "export WINEDEBUG=-all"
    # No menu builder: a shortcut made in the prefix (the installer makes one) must not reach the host.
    echo "export WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d'"
    echo "export DISPLAY=':$(cat "$state/display")'"
}

start_display() {
    if [ -n "${SORVIN_USE_DISPLAY:-}" ]; then
        echo "${SORVIN_USE_DISPLAY#:}" >"$state/display"
        return
    fi
    if [ -f "$state/xvfb.pid" ] && kill -0 "$(cat "$state/xvfb.pid")" 2>/dev/null; then
        return
    fi
    # -displayfd picks a free display number, so parallel build folders never collide.
    exec 3>"$state/display.tmp"
    setsid Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp </dev/null >/dev/null 2>&1 9>&- &
    echo $! >"$state/xvfb.pid"
    exec 3>&-
    for _ in $(seq 1 200); do
        [ -s "$state/display.tmp" ] && break
        sleep 0.05
    done
    tr -d '\n' <"$state/display.tmp" >"$state/display"
    rm -f "$state/display.tmp"
    [ -s "$state/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
}

make_prefix() {
    local prefix=$1
    [ -f "$prefix/.sorvin-ready-2" ] && return
    rm -rf "$prefix"
    WINEPREFIX=$prefix wineboot -i </dev/null >/dev/null 2>&1 9>&-
    # Wine lacks the Windows UI fonts (Debian does not even install Wine's own Tahoma, which menus,
    # tooltips and dialogs use); map them to installed ones so Japanese text renders.
    cat >"$state/prefix.reg" <<REG
REGEDIT4

[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]
"Yu Gothic UI"="Noto Sans CJK JP"
"Consolas"="DejaVu Sans Mono"
"Segoe UI"="Noto Sans CJK JP"
"Tahoma"="Noto Sans CJK JP"
"Microsoft Sans Serif"="Noto Sans CJK JP"

[HKEY_CURRENT_USER\\Software\\Wine\\WineDbg]
"ShowCrashDialog"=dword:00000000

[HKEY_CURRENT_USER\\Control Panel\\Desktop]
"LogPixels"=dword:$(printf '%08x' "$dpi")
REG
    WINEPREFIX=$prefix wine regedit /S "$(winepath_of "$state/prefix.reg")" </dev/null >/dev/null 2>&1 9>&-
    WINEPREFIX=$prefix wineserver -w 9>&-
    touch "$prefix/.sorvin-ready-2"
}

winepath_of() { echo "Z:${1//\//\\}"; }

start_server() {
    local prefix=$1
    # A persistent server; its helpers must not inherit any pipe a caller waits on.
    WINEPREFIX=$prefix setsid wineserver -p </dev/null >/dev/null 2>&1 9>&- || true
    WINEPREFIX=$prefix setsid wine cmd /c exit </dev/null >/dev/null 2>&1 9>&- || true
    echo "$prefix" >>"$state/prefixes"
}

case "$cmd" in
start)
    export WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d'
    exec 9>"$state/lock"
    flock 9
    start_display
    export DISPLAY=":$(cat "$state/display")"
    prefix=$(prefix_for "$dpi")
    if ! grep -qxF "$prefix" "$state/prefixes" 2>/dev/null; then
        make_prefix "$prefix"
        start_server "$prefix"
    fi
    ;;
env)
    print_env
    ;;
stop)
    exec 9>"$state/lock"
    flock 9
    if [ -f "$state/prefixes" ]; then
        sort -u "$state/prefixes" | while read -r prefix; do
            WINEPREFIX=$prefix wineserver -k </dev/null >/dev/null 2>&1 || true
        done
        rm -f "$state/prefixes"
    fi
    if [ -f "$state/xvfb.pid" ]; then
        kill "$(cat "$state/xvfb.pid")" 2>/dev/null || true
        rm -f "$state/xvfb.pid" "$state/display"
    fi
    ;;
*)
    echo "usage: $0 start|stop|env <build-dir> [dpi]" >&2
    exit 2
    ;;
esac

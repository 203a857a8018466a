#!/usr/bin/env bash
# Owns the virtual displays and the Wine servers of one build folder.
#   wine-session.sh start <build-dir> [dpi]   prepare the prefix for dpi (96 by default), start Xvfb and a
#                                             persistent wineserver; safe to call again and concurrently
#                                             (SORVIN_WINE_PREFIX=<name> picks a prefix of that name instead,
#                                             for tests that write the prefix's registry and profile;
#                                             SORVIN_WINE_SHARD=<n> picks test shard n's session instead of
#                                             the folder's own)
#   wine-session.sh prepare <build-dir>       make the template prefix if needed and drop the shards of an
#                                             earlier run, so each run's shards start from fresh copies
#   wine-session.sh stop <build-dir>          end every wineserver and Xvfb this folder started
#   wine-session.sh env <build-dir> [dpi]     print the environment a Wine program of this folder needs
#   wine-session.sh shards <build-dir>        print how many test shards may run at once: SORVIN_WINE_SHARDS,
#                                             or two thirds of the cores (the rest for the build, the X
#                                             servers and whatever else the machine runs), 2 to 12
#
# Every prefix is a copy of one template made by a single wineboot: a shard is a Wine session of its own
# (its own server, so its own kernel object names, and its own display), so tests in different shards
# never see each other, and copying a prefix takes a fraction of a second where wineboot takes many.
set -eu
cmd=$1
build=$(cd "$2" && pwd)
dpi=${3:-96}
# Raised whenever the prefix's set-up changes, so older prefixes are made again.
ready=.sorvin-ready-3
template=$build/wineprefix-template
if [ -n "${SORVIN_WINE_SHARD:-}" ]; then
    home=$build/wine-shards/$SORVIN_WINE_SHARD
else
    home=$build
fi
state="$home/wine-session"
mkdir -p "$state"

prefix_for() {
    if [ -n "${SORVIN_WINE_PREFIX:-}" ]; then
        echo "$home/wineprefix-${SORVIN_WINE_PREFIX}-$1"
    elif [ "$1" = 96 ]; then echo "$home/wineprefix"; else echo "$home/wineprefix-$1"; fi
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
    # -displayfd picks a free display number, so parallel build folders and shards never collide.
    exec 3>"$state/display.tmp"
    setsid Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp </dev/null >/dev/null 2>&1 9>&- 8>&- &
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

winepath_of() { echo "Z:${1//\//\\}"; }

# The Japanese face linked behind every face the program asks for, as Windows links its CJK fonts: text
# drawn from characters (edit controls, list boxes, DrawText) in a face without kana or kanji then takes
# them from this one, not as boxes.
japanese_link="NotoSansCJK-Regular.ttc,Noto Sans CJK JP"
linked_faces=("Consolas" "DejaVu Sans Mono" "Yu Gothic UI" "Segoe UI" "Tahoma" "Microsoft Sans Serif"
    "MS Shell Dlg" "MS Shell Dlg 2" "Segoe MDL2 Assets" "Arial" "Times New Roman" "Courier New" "Marlett"
    "Lucida Console" "DejaVu Sans" "DejaVu Serif" "Wine Tahoma" "System" "Fixedsys")

# A REG_MULTI_SZ of one string in REGEDIT4 notation (the bytes of the text, ended by two nulls).
multi_string() {
    local text=$1 out="hex(7):" i
    for ((i = 0; i < ${#text}; i++)); do
        out+=$(printf '%02x,' "'${text:i:1}")
    done
    echo "${out}00,00"
}

make_template() {
    [ -f "$template/$ready" ] && return
    rm -rf "$template" "$template.new"
    local new=$template.new
    WINEPREFIX=$new wineboot -i </dev/null >/dev/null 2>&1 9>&- 8>&-
    # Wine lacks the Windows UI fonts (Debian does not even install Wine's own Tahoma, which menus,
    # tooltips and dialogs use); map them to installed ones so Japanese text renders. Wine's rich edit
    # shapes its text through Uniscribe, which takes every glyph from the selected face and never from a
    # linked one, so the memo's monospaced face must hold Japanese itself.
    {
        cat <<REG
REGEDIT4

[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]
"Yu Gothic UI"="Noto Sans CJK JP"
"Consolas"="Noto Sans Mono CJK JP"
"Segoe UI"="Noto Sans CJK JP"
"Tahoma"="Noto Sans CJK JP"
"Microsoft Sans Serif"="Noto Sans CJK JP"

[HKEY_CURRENT_USER\\Software\\Wine\\WineDbg]
"ShowCrashDialog"=dword:00000000

[HKEY_CURRENT_USER\\Control Panel\\Desktop]
"LogPixels"=dword:00000060

[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\SystemLink]
REG
        local face
        for face in "${linked_faces[@]}"; do
            echo "\"$face\"=$(multi_string "$japanese_link")"
        done
    } >"$build/wineprefix-template.reg"
    WINEPREFIX=$new wine regedit /S "$(winepath_of "$build/wineprefix-template.reg")" </dev/null >/dev/null 2>&1 9>&- 8>&-
    WINEPREFIX=$new wineserver -w 9>&- 8>&-
    touch "$new/$ready"
    mv "$new" "$template"
}

# The Windows folder's programs and libraries (nine tenths of a prefix's 700 MB) are only ever read, so a
# copy shares them with the template through hard links; everything a program may write is copied.
copy_template() {
    local new=$1 item
    rm -rf "$new"
    mkdir -p "$new/drive_c/windows"
    for item in "$template"/* "$template"/.update-timestamp "$template"/drive_c/*; do
        case "$item" in
        "$template/drive_c" | "$template/drive_c/windows" | "$template/wineserver") ;;
        *) cp -a "$item" "$new/${item#"$template"/}" ;;
        esac
    done
    for item in "$template"/drive_c/windows/*; do
        case "${item##*/}" in
        system32 | winsxs) cp -al "$item" "$new/drive_c/windows/" ;;
        *) cp -a "$item" "$new/drive_c/windows/" ;;
        esac
    done
}

# A prefix is a copy of the template; only the DPI differs, written into the copy's registry before any
# server reads it.
make_prefix() {
    local prefix=$1
    [ -f "$prefix/$ready" ] && return
    rm -rf "$prefix"
    (
        flock 8
        make_template
    ) 8>"$build/wineprefix-template.lock"
    copy_template "$prefix.new"
    if [ "$dpi" != 96 ]; then
        sed -i "s/^\"LogPixels\"=dword:00000060/\"LogPixels\"=dword:$(printf '%08x' "$dpi")/" "$prefix.new/user.reg"
        grep -q "^\"LogPixels\"=dword:$(printf '%08x' "$dpi")" "$prefix.new/user.reg" ||
            { echo "no LogPixels in the template's registry" >&2; exit 1; }
    fi
    touch "$prefix.new/$ready"
    mv "$prefix.new" "$prefix"
}

# Wine closes a desktop a second after its last program has left it, and a program starting in that
# instant (or one whose start of the desktop process fails on a loaded machine) then runs without a
# desktop and never shows a window. The session's desktop is started here once and kept for its whole
# life, as the logon keeps it on Windows. Without the program built (a folder used before its first
# build), the session runs as Wine runs it.
start_desktop() {
    local prefix=$1 anchor=$build/session_desktop.exe ready attempt
    [ -f "$anchor" ] || return 0
    ready=$state/desktop-$(basename "$prefix").ready
    for attempt in 1 2 3; do
        rm -f "$ready"
        WINEPREFIX=$prefix setsid wine "$anchor" "$(winepath_of "$ready")" </dev/null >/dev/null 2>&1 9>&- 8>&- 7>&- &
        for _ in $(seq 1 300); do
            [ -f "$ready" ] && return 0
            kill -0 $! 2>/dev/null || break
            sleep 0.1
        done
        echo "wine-session: the desktop of $prefix did not start (attempt $attempt)" >&2
        kill $! 2>/dev/null || true
    done
    echo "wine-session: $prefix runs without a kept desktop" >&2
}

start_server() {
    local prefix=$1
    # A persistent server; its helpers must not inherit any pipe a caller waits on.
    WINEPREFIX=$prefix setsid wineserver -p </dev/null >/dev/null 2>&1 9>&- 8>&- || true
    WINEPREFIX=$prefix setsid wine cmd /c exit </dev/null >/dev/null 2>&1 9>&- 8>&- || true
    start_desktop "$prefix"
    echo "$prefix" >>"$state/prefixes"
}

# Ends the servers and the display of one session folder.
stop_session() {
    local dir=$1
    (
        flock 9
        if [ -f "$dir/prefixes" ]; then
            sort -u "$dir/prefixes" | while read -r prefix; do
                WINEPREFIX=$prefix wineserver -k </dev/null >/dev/null 2>&1 || true
            done
            rm -f "$dir/prefixes"
        fi
        if [ -f "$dir/xvfb.pid" ]; then
            kill "$(cat "$dir/xvfb.pid")" 2>/dev/null || true
            rm -f "$dir/xvfb.pid" "$dir/display"
        fi
    ) 9>"$dir/lock"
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
prepare)
    export WINEDEBUG=-all
    for dir in "$build"/wine-shards/*/wine-session; do
        [ -d "$dir" ] && stop_session "$dir"
    done
    rm -rf "$build/wine-shards"
    (
        flock 8
        make_template
    ) 8>"$build/wineprefix-template.lock"
    ;;
env)
    print_env
    ;;
shards)
    if [ -n "${SORVIN_WINE_SHARDS:-}" ]; then
        echo "$SORVIN_WINE_SHARDS"
    else
        n=$(($(nproc) * 2 / 3))
        echo $((n < 2 ? 2 : n > 12 ? 12 : n))
    fi
    ;;
stop)
    for dir in "$build"/wine-shards/*/wine-session "$build/wine-session"; do
        [ -d "$dir" ] && stop_session "$dir"
    done
    ;;
*)
    echo "usage: $0 start|prepare|stop|env|shards <build-dir> [dpi]" >&2
    exit 2
    ;;
esac

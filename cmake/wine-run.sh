#!/usr/bin/env bash
# CTest's emulator for the Windows test programs: runs one of them in a test shard of its build folder (a
# Wine session of its own: prefix, server and virtual display), starting the shard on first use.
# SORVIN_WINE_DPI picks a prefix with another DPI, SORVIN_WINE_PREFIX a named prefix of the shard.
#
# A shard runs one program at a time: each run takes the lock of a free shard and holds it until the
# program and everything it started have let go of its output. A program's output, and the screenshots
# its tests keep (SORVIN_SCREENSHOT_DIR), go to test-output/<test name>/ in the build folder (a slash in the name read as _).
set -eu
exe=$1
shift
build=$(cd "$(dirname "$exe")" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
dpi=${SORVIN_WINE_DPI:-96}
shards=$("$here/wine-session.sh" shards "$build")
locks=$build/wine-session
mkdir -p "$locks"

shard=
while [ -z "$shard" ]; do
    for ((k = 0; k < shards; k++)); do
        exec 7>"$locks/shard-$k.lock"
        if flock -n 7; then
            shard=$k
            break
        fi
        exec 7>&-
    done
    # Only when more programs run than there are shards (a CTest -j above the shard count).
    [ -n "$shard" ] || sleep 0.2
done
export SORVIN_WINE_SHARD=$shard
"$here/wine-session.sh" start "$build" "$dpi" 7>&-
eval "$("$here/wine-session.sh" env "$build" "$dpi")"

list=0
name=${SORVIN_TEST_NAME:-}
for arg in "$@"; do
    case "$arg" in
    --gtest_list_tests) list=1 ;;
    --gtest_filter=*) [ -n "$name" ] || name=${SORVIN_TEST_PREFIX:-}${arg#--gtest_filter=} ;;
    esac
done
[ -n "$name" ] || name=$(basename "$exe" .exe)

# Wine failing to start a process (CreateProcessW's error 1359, seen on a loaded machine) ends the run
# at once with nothing but Wine's own complaints; such a run is told apart from a failing program by the
# absence of anything the program wrote, and started once more.
never_started() {
    local status=$1 output=$2
    [ "$status" -ne 0 ] || return 1
    # Wine's warning about its missing 32-bit half is printed on every start.
    ! grep -qvE '^(wine: |it looks like wine32|multiarch needs|execute "dpkg|apt-get install wine32|$)' "$output"
}

if [ $list -eq 1 ]; then
    # Test discovery: the list goes to CTest as it is, the shard note to the error stream.
    out=$build/wine-session/list-$shard.txt
    for attempt in 1 2; do
        status=0
        wine "$exe" "$@" 7>&- >"$out" 2>&1 || status=$?
        if [ $attempt -eq 1 ] && never_started $status "$out"; then
            echo "wine-run: $(basename "$exe") did not start under Wine in shard $shard (exit code $status):" \
                "starting it once more" >&2
            continue
        fi
        break
    done
    grep -vE '^(it looks like wine32|multiarch needs|execute "dpkg|apt-get install wine32)' "$out" || true
    exit $status
fi

# A parameterised test's name holds slashes; its folder is one level all the same.
out=$build/test-output/${name//\//_}
rm -rf "$out"
mkdir -p "$out"
export SORVIN_SCREENSHOT_DIR="Z:${out//\//\\}"
echo "$shard" >"$out/shard"
echo "wine-run: $name runs in shard $shard (DISPLAY=$DISPLAY, WINEPREFIX=$WINEPREFIX);" \
    "its output and screenshots are kept in $out"
for attempt in 1 2; do
    status=0
    set +e
    wine "$exe" "$@" 7>&- 2>&1 | tee "$out/output.txt"
    status=${PIPESTATUS[0]}
    set -e
    if [ $attempt -eq 1 ] && never_started $status "$out/output.txt"; then
        echo "wine-run: $name did not start under Wine (exit code $status, nothing written): starting it once more"
        echo "did not start under Wine at the first attempt (exit code $status)" >"$out/restarted"
        continue
    fi
    break
done
echo "$status" >"$out/status"
echo "$SECONDS" >"$out/seconds"
if [ "$status" -ne 0 ]; then
    echo "wine-run: $name failed in shard $shard (exit code $status); output and screenshots: $out"
fi
exit "$status"

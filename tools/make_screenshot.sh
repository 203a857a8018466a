#!/usr/bin/env bash
# Redraws docs/screenshot.png: five cards, one per colour preset, on the build folder's virtual display
# (cropped below Wine's notification-area window in the top left corner).
#   tools/make_screenshot.sh [build-dir]     (after a build; the default build folder is build/mingw)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build/mingw}" && pwd)
session=$root/cmake/wine-session.sh
"$session" start "$build"
eval "$("$session" env "$build")"

data=$build/screenshot-data
rm -rf "$data"
mkdir -p "$data"
cat >"$data/settings.json" <<'JSON'
{
  "autoUpdate": false,
  "windows": [
    {"windowTitle": "買い物メモ", "colorPresetId": "sorvin", "cardKind": "text", "left": 25, "top": 70,
     "width": 420, "height": 430,
     "textContent": "milk, 2 bottles\r\nbread\r\ncoffee beans (dark roast)\r\n\r\nTODO: call the plumber before Friday\r\nbackup photos to the NAS"},
    {"windowTitle": "Projects", "colorPresetId": "navy", "cardKind": "shortcut", "left": 475, "top": 70,
     "width": 460, "height": 360,
     "pinnedPaths": ["C:\\windows", "C:\\windows\\notepad.exe", "C:\\windows\\system32",
                     "C:\\windows\\regedit.exe", "C:\\users", "C:\\users\\report.docx"]},
    {"windowTitle": "Snippets & commands", "colorPresetId": "wine", "cardKind": "text", "left": 965, "top": 70,
     "width": 420, "height": 300, "textContent": "git rebase main\r\ncmake --preset mingw\r\nctest --preset mingw"},
    {"windowTitle": "Tools", "colorPresetId": "forest", "cardKind": "shortcut", "left": 475, "top": 460,
     "width": 460, "height": 260, "chromePinned": true,
     "pinnedPaths": ["C:\\windows\\explorer.exe", "C:\\windows\\winhlp32.exe"]},
    {"windowTitle": "A very long title that does not fit in its title bar", "colorPresetId": "black",
     "cardKind": "text", "left": 965, "top": 400, "width": 420, "height": 320, "excludeFromScreenCapture": true,
     "textContent": "Black preset, capture excluded; the Tools card is pinned."}
  ]
}
JSON

export SORVIN_DATA_DIR="Z:${data//\//\\}"
wine "$build/sorvin.exe" </dev/null >/dev/null 2>&1 &
pid=$!
finish() {
    wine "$build/sorvin.exe" --exit-app </dev/null >/dev/null 2>&1 || true
    wait "$pid" 2>/dev/null || true
}
trap finish EXIT

deadline=$((SECONDS + 60))
until [ "$(xdotool search --onlyvisible --class sorvin.exe 2>/dev/null | wc -l)" -ge 5 ]; do
    [ $SECONDS -lt $deadline ] || { echo "the five cards did not show" >&2; exit 1; }
    sleep 0.2
done
# The pointer over the black card's capture button, which lights up.
xdotool mousemove 1291 420
# Icons arrive from a worker: take pictures until two in a row are the same.
shot=$build/screenshot.png
previous=
until [ -n "$previous" ] && cmp -s "$shot" "$previous"; do
    [ $SECONDS -lt $deadline ] || { echo "the cards did not settle" >&2; exit 1; }
    [ -f "$shot" ] && cp "$shot" "$build/screenshot-previous.png" && previous=$build/screenshot-previous.png
    sleep 0.5
    import -display "$DISPLAY" -window root -crop 1410x710+0+45 +repage "$shot"
done
cp "$shot" "$root/docs/screenshot.png"
echo "docs/screenshot.png redrawn"

#!/usr/bin/env bash
# Takes the README's picture of the main window with a disc open, from the running program: starts it
# with fresh settings on a virtual X server (1280x800) with the openbox window manager, opens the disc,
# opens the disc tree below its first title set, waits until the screen stops changing, and saves
# the screen.
#   bash scripts/screenshot.sh [DISC_FOLDER] [OUT.png]
#   DISC_FOLDER  a VIDEO_TS folder (default: the test disc pal_menus of build/test, built when missing)
#   OUT.png      default docs/main-window.png
#   QUILLMOOR_BINARY  the program to run (default: built as scripts/run.sh builds it)
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" != --inside ]; then
  bash scripts/install-deps.sh
  disc=${1:-}
  if [ -z "$disc" ]; then
    disc=build/test/fixtures/pal_menus
    [ -d "$disc" ] || bash tests/fixtures/make-discs.sh build/test/fixtures >/dev/null
  fi
  out=${2:-docs/main-window.png}
  binary=${QUILLMOOR_BINARY:-}
  if [ -z "$binary" ]; then
    bash scripts/run.sh --build-only
    binary=build/release/DvdGui/quillmoor
  fi
  mkdir -p "$(dirname "$out")"
  exec xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" \
    bash "$0" --inside "$(realpath "$binary")" "$(realpath "$disc")" "$(realpath -m "$out")"
fi
binary=$2 disc=$3 out=$4

home=$(mktemp -d)
trap 'kill "$app" "$wm" 2>/dev/null || true; wait; rm -rf "$home"' EXIT
mkdir -p "$home/config/Brenvacor" "$home/state" "$home/cache" "$home/runtime"
chmod 700 "$home/runtime"
# Fresh settings, but the main window starts maximised, as it does once a user left it so.
printf '[Settings]\nMF_MX=1\n' >"$home/config/Brenvacor/QuillmoorPro.ini"
export XDG_CONFIG_HOME=$home/config XDG_STATE_HOME=$home/state XDG_CACHE_HOME=$home/cache \
  XDG_RUNTIME_DIR=$home/runtime QT_QPA_PLATFORM=xcb
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do sleep 0.1; done

"$binary" "$disc" >"$home/program.log" 2>&1 &
app=$!
# The main window with the imported project in it: its title names the project.
window=$(xdotool search --sync --onlyvisible --name 'Quillmoor Pro' | head -1)
until xdotool getwindowname "$window" | grep -q '\['; do
  kill -0 "$app" 2>/dev/null || { cat "$home/program.log" >&2; exit 1; }
  sleep 0.2
done
# The window comes back from its minimised state during the import: it is activated once that is over.
sleep 2
xdotool windowactivate --sync "$window"
sleep 1
# A click on the disc tree's first row; "*" opens the whole tree and the VMG's menu PGC is shown
# with its buttons (the fifth row).
xdotool mousemove 40 96 click 1
sleep 1
xdotool key --window "$window" KP_Multiply
sleep 1
for _ in $(seq 1 4); do
  xdotool key --window "$window" Down
  sleep 0.5
done
# Pictures and thumbnails come from background work: wait until two shots a second apart agree.
previous=$home/a.png
current=$home/b.png
import -window root "$previous"
for _ in $(seq 1 60); do
  sleep 1
  import -window root "$current"
  if [ "$(compare -metric AE "$previous" "$current" null: 2>&1 || true)" = 0 ]; then break; fi
  mv "$current" "$previous"
done
cp "$current" "$out"
echo "saved $out"

#!/usr/bin/env bash
# Runs a program on a desktop of its own: a virtual X server of 1600x1200 with the openbox window
# manager, so that windows are placed, framed and sized the way a user's window manager does it
# (the offscreen platform of the other interface tests has no window manager).
#   run-on-desktop.sh PROGRAM [ARGUMENTS...]
# The program runs with QT_QPA_PLATFORM=xcb; its exit status is the script's.
set -euo pipefail

if [ "${1:-}" != --inside ]; then
  for tool in xvfb-run Xvfb openbox xprop xwininfo; do
    command -v "$tool" >/dev/null || {
      echo "run-on-desktop.sh: $tool is missing (scripts/install-deps.sh installs it)" >&2
      exit 1
    }
  done
  exec xvfb-run -a -s "-screen 0 1600x1200x24 -nolisten tcp" bash "$0" --inside "$@"
fi
shift

# A configuration of its own: nothing of the user's openbox setup or settings is read.
home=$(mktemp -d)
trap 'kill "$wm" 2>/dev/null || true; wait "$wm" 2>/dev/null || true; rm -rf "$home"' EXIT
mkdir -p "$home/config" "$home/runtime"
chmod 700 "$home/runtime"
export XDG_CONFIG_HOME=$home/config XDG_RUNTIME_DIR=$home/runtime
openbox --sm-disable >"$home/openbox.log" 2>&1 &
wm=$!

# The window manager is ready once it names its check window on the root window.
for _ in $(seq 1 200); do
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then break; fi
  if ! kill -0 "$wm" 2>/dev/null; then
    echo "run-on-desktop.sh: openbox ended at its start:" >&2
    cat "$home/openbox.log" >&2
    exit 1
  fi
  sleep 0.05
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' || {
  echo "run-on-desktop.sh: openbox did not start" >&2
  exit 1
}

export QT_QPA_PLATFORM=xcb
# A sanitizer build reports what the X11 platform's own libraries keep until exit.
export LSAN_OPTIONS="suppressions=$(dirname "$(realpath "$0")")/lsan-x11.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
"$@"

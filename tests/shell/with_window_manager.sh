#!/usr/bin/env bash
# Runs a test program on an X display of its own under the openbox window
# manager, so that frames and placement are those a user's desktop gives.
set -euo pipefail
program=$1
exec xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  openbox >/dev/null 2>&1 &
  wm=$!
  trap "kill $wm 2>/dev/null" EXIT
  for _ in $(seq 1 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
  done
  QT_QPA_PLATFORM=xcb "$0"
' "$program"

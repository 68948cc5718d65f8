#!/usr/bin/env bash
# Runs inside an X session: starts the program, waits for its main window and
# chooses File > Exit from the keyboard. Exits with the program's status, or 1
# when it did not end in time.
set -uo pipefail
program=$1
output=$2

"$program" >"$output" 2>&1 &
pid=$!

# The main window is created again once the web panel joins it, so each try
# looks the window up afresh.
choose_exit() {
  local window
  window=$(xdotool search --onlyvisible --name '^Tolvane v0\.4$' 2>/dev/null | tail -1)
  [ -n "$window" ] && xdotool windowfocus --sync "$window" 2>/dev/null && xdotool key --delay 100 alt+f x
}

for _ in $(seq 1 120); do
  kill -0 "$pid" 2>/dev/null || break
  if choose_exit; then
    for _ in $(seq 1 20); do
      kill -0 "$pid" 2>/dev/null || break 2
      sleep 0.25
    done
  else
    sleep 0.5
  fi
done

if kill -0 "$pid" 2>/dev/null; then
  echo "tolvane is still running; killing it" >>"$output"
  kill -9 "$pid"
  wait "$pid"
  exit 1
fi
wait "$pid"

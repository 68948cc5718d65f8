#!/usr/bin/env bash
# Makes the README's screenshots from the real program: installs the build
# into a temporary prefix, starts it under Xvfb with a temporary settings
# folder seeded for a normal start, queues a few generated files through
# "Add files to list" and photographs the main window and the conversion
# dialog into docs/screenshots/.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1-}" != --under-x ]; then
  scripts/install-deps.sh imagemagick
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build build --parallel "$(nproc)" --target tolvane tolvane-site aupdate
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" --under-x
fi

out=$PWD/docs/screenshots
# A fixed folder, so that the pictures show the same file names every time.
tmp=${TMPDIR:-/tmp}/tolvane-screenshots
rm -rf "$tmp"
pid=
cleanup() {
  [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
mkdir -p "$out" "$tmp/Music" "$tmp/config/Tolvane" "$tmp/data" "$tmp/runtime"
chmod 700 "$tmp/runtime"
cmake --install build --prefix "$tmp/prefix" >/dev/null

tone() { ffmpeg -loglevel error -f lavfi -i "sine=frequency=$1:duration=4" -ac 2 -ar 44100 "$2"; }
tone 440 "$tmp/tone.wav"
lame --quiet -b 128 --tt "Morning Tide" --ta "Harbour Lights" --tc "Live take" "$tmp/tone.wav" "$tmp/Music/01 Morning Tide.mp3"
lame --quiet -b 160 --tt "Long Way North" --ta "Harbour Lights" "$tmp/tone.wav" "$tmp/Music/02 Long Way North.mp3"
tone 330 "$tmp/Music/03 Studio Sketch.wav"

cat >"$tmp/config/Tolvane/Tolvane.ini" <<INI
[Settings]
FirstRun=No
CheckSVQAtStartup=No
Path=$tmp/Music/

[VersionInfo]
Tolvane=0.4

[Windows]
MainLeft=600
MainTop=600
MainWidth=16500
MainHeight=11250
INI

XDG_CONFIG_HOME=$tmp/config XDG_DATA_HOME=$tmp/data XDG_RUNTIME_DIR=$tmp/runtime QT_QPA_PLATFORM=xcb \
  "$tmp/prefix/bin/tolvane" >"$tmp/program.out" 2>&1 &
pid=$!

# Waits for a shown window with this exact title and prints its id.
window_titled() {
  local id
  for _ in $(seq 1 120); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | tail -1) || true
    if [ -n "$id" ] && xdotool windowfocus --sync "$id" 2>/dev/null; then
      echo "$id"
      return 0
    fi
    sleep 0.5
  done
  echo "no window '$1' appeared" >&2
  cat "$tmp/program.out" >&2
  return 1
}

# The main window is made again when the web panel joins it: let it settle.
window_titled 'Tolvane v0\.4' >/dev/null
sleep 3
main=$(window_titled 'Tolvane v0\.4')

xdotool key --delay 150 alt+a
sleep 2
xdotool type --delay 20 '"01 Morning Tide.mp3" "02 Long Way North.mp3" "03 Studio Sketch.wav"'
xdotool key Return
sleep 2
main=$(window_titled 'Tolvane v0\.4')
# A click on the first file fills the tag editor with its tags.
xdotool mousemove --window "$main" 190 84 click 1 mousemove 0 0
sleep 2

snap() {
  eval "$(xdotool getwindowgeometry --shell "$main")"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out/$1"
  echo "$out/$1"
}
snap main-window.png

xdotool key --delay 150 alt+e
window_titled 'Convert\.\.\.' >/dev/null
sleep 1
snap conversion-dialog.png
xdotool key Escape
sleep 1
main=$(window_titled 'Tolvane v0\.4')
xdotool key --delay 100 alt+f x
wait "$pid" || true
pid=

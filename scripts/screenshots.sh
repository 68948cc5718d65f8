#!/usr/bin/env bash
# Makes the README's screenshots from the real program: installs the build
# into a temporary prefix and starts it under Xvfb and openbox, each time
# with a temporary home folder seeded for the start wanted, and photographs
# into docs/screenshots/:
#   main-window.png, conversion-dialog.png  a few files queued through
#       "Add files to list", and the conversion dialog;
#   first-run-encoder.png, first-run-encoder-found.png  the first run's
#       encoder page, after "I accept", without VQenc.exe and with it;
#   folder-chooser.png  "Add directories to list" opening at the folder
#       chosen last;
#   long-names.png  files from deep folders in a narrow main window.
# --under-x runs only the photographing part, on a display already there,
# with a build made beforehand. The pictures show paths under $TMPDIR (the
# README's were made with TMPDIR=/var/tmp).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1-}" != --under-x ]; then
  scripts/install-deps.sh imagemagick
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build build --parallel "$(nproc)" --target tolvane tolvane-convert tolvane-site aupdate
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" --under-x
fi

out=$PWD/docs/screenshots
# A fixed folder, so that the pictures show the same paths every time.
tmp=${TMPDIR:-/tmp}/tolvane-shots
home=$tmp/home
music=$home/Music
rm -rf "$tmp"
pid=
wm=
cleanup() {
  [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
  [ -z "$wm" ] || kill "$wm" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
mkdir -p "$out" "$music" "$tmp/runtime"
chmod 700 "$tmp/runtime"
cmake --install build --prefix "$tmp/prefix" >/dev/null

# The frames, title bars and focus rules of a real desktop.
openbox >"$tmp/openbox.out" 2>&1 &
wm=$!
for _ in $(seq 1 40); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.25
done

tone() { ffmpeg -loglevel error -f lavfi -i "sine=frequency=$1:duration=4" -ac 2 -ar 44100 "$2"; }
tone 440 "$tmp/tone.wav"
lame --quiet -b 128 --tt "Morning Tide" --ta "Harbour Lights" --tc "Live take" "$tmp/tone.wav" "$music/01 Morning Tide.mp3"
lame --quiet -b 160 --tt "Long Way North" --ta "Harbour Lights" "$tmp/tone.wav" "$music/02 Long Way North.mp3"
tone 330 "$music/03 Studio Sketch.wav"

# A collection sorted the way rippers lay it out, deep enough that its paths
# are longer than the list is wide.
artist="$music/Harbour Lights"
deluxe="$artist/Songs From the Lighthouse Keeper's Cottage (Deluxe Edition)"
mkdir -p "$deluxe/Disc 1" "$deluxe/Disc 2"
lame --quiet -b 128 --tt "Morning Tide" "$tmp/tone.wav" "$deluxe/Disc 1/01 Morning Tide.mp3"
lame --quiet -b 128 --tt "Long Way North" "$tmp/tone.wav" "$deluxe/Disc 1/02 Long Way North.mp3"
lame --quiet -b 128 --tt "Salt and Rope" "$tmp/tone.wav" "$deluxe/Disc 2/01 Salt and Rope (Live).mp3"
tone 330 "$deluxe/Disc 2/02 Studio Sketch.wav"

# Starts the program with a main window this many twips wide and a settings
# file that holds these [Settings] lines besides the ones of a normal start.
start_program() {
  local width=$1
  shift
  rm -rf "$home/.config" "$home/.local" "$home/.cache"
  mkdir -p "$home/.config/Tolvane"
  {
    echo '[Settings]'
    printf '%s\n' "$@"
    cat <<INI
CheckSVQAtStartup=No
Path=$music/

[VersionInfo]
Tolvane=0.4

[Windows]
MainLeft=600
MainTop=600
MainWidth=$width
MainHeight=11250
INI
  } >"$home/.config/Tolvane/Tolvane.ini"
  env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME HOME="$home" XDG_RUNTIME_DIR="$tmp/runtime" \
    QT_QPA_PLATFORM=xcb "$tmp/prefix/bin/tolvane" >"$tmp/program.out" 2>&1 &
  pid=$!
}

# Asks the program to end through its menu and waits for it.
quit_program() {
  main=$(window_titled 'Tolvane v0\.4')
  xdotool key --delay 100 alt+f x
  wait "$pid" || true
  pid=
}

# Waits for a shown window with this exact title and prints its id.
window_titled() {
  local id
  for _ in $(seq 1 120); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | tail -1) || true
    if [ -n "$id" ] && xdotool windowactivate --sync "$id" 2>/dev/null; then
      echo "$id"
      return 0
    fi
    sleep 0.5
  done
  echo "no window '$1' appeared" >&2
  cat "$tmp/program.out" >&2
  return 1
}

# Photographs what lies on the main window $main, dialogs included, without
# the frame the window manager draws.
snap() {
  local geometry
  # xwininfo counts the frame of a reparenting window manager right.
  geometry=$(xwininfo -id "$main" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /Width:/ {w=$NF} /Height:/ {h=$NF} END {print w "x" h "+" x "+" y}')
  import -window root -crop "$geometry" +repage "$out/$1"
  echo "$out/$1"
}

# A normal start: three files through "Add files to list", then the
# conversion dialog.
start_program 16500 FirstRun=No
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
snap main-window.png

xdotool key --delay 150 alt+e
window_titled 'Convert\.\.\.' >/dev/null
sleep 1
snap conversion-dialog.png
xdotool key Escape
sleep 1
quit_program

# A first run: the welcome page's "I accept" leads to the page that says
# where the program looks for the encoder, photographed as the picture named.
photograph_encoder_page() {
  start_program 16500 FirstRun=Yes
  window_titled 'Tolvane' >/dev/null
  xdotool key Return
  main=$(window_titled 'Tolvane v0\.4')
  sleep 4
  # The pages take the keys in the first run: the only link is "I accept".
  xdotool mousemove --window "$main" 300 300 click 1 mousemove 0 0
  xdotool key Tab Return
  sleep 4
  snap "$1"
  # Past the link to locate SoundVQ to "Finish".
  xdotool key Tab Tab Return
  sleep 2
  quit_program
}

# Without VQenc.exe anywhere, then with one in the program folder (the page
# looks only whether the file is there).
photograph_encoder_page first-run-encoder.png
touch "$tmp/prefix/lib/tolvane/VQenc.exe"
photograph_encoder_page first-run-encoder-found.png
rm "$tmp/prefix/lib/tolvane/VQenc.exe"

# "Add directories to list" opens where the user chose last; its OK adds
# the artist's folders, the discs' too, to a narrower window's list.
start_program 14250 FirstRun=No "LastScanFolder=$artist"
window_titled 'Tolvane v0\.4' >/dev/null
sleep 3
main=$(window_titled 'Tolvane v0\.4')
xdotool key --delay 150 alt+d
window_titled 'Add directory\.\.\.' >/dev/null
sleep 2
snap folder-chooser.png
xdotool key Return
sleep 2
main=$(window_titled 'Tolvane v0\.4')
xdotool mousemove --window "$main" 190 84 click 1 mousemove 0 0
sleep 1
snap long-names.png
quit_program

#!/usr/bin/env bash
# Times a run through the real window, as a user starts it: eight one-second
# WAV files given on the command line, "Encode files!" and "Continue", until
# the message window opens at the end. The encoder is the project's test
# encoder taking 2 s a file, natively or (with --wine) built for Windows.
# Runs under its own Xvfb with openbox; prints the wall time for 1 and 4
# files at once.
#
# Usage: bench/window_run_bench.sh [--wine] [--soundvq] [BUILD_DIR]
set -euo pipefail
wine=0
encoder=0
options=()
while [ "${1-}" = --wine ] || [ "${1-}" = --soundvq ]; do
  [ "$1" = --wine ] && wine=1
  [ "$1" = --soundvq ] && encoder=1
  options+=("$1")
  shift
done
build=$(cd "${1:-build}" && pwd)
# Each figure on a display of its own, with a fresh window manager.
if [ -z "${TOLVANE_BENCH_JOBS-}" ]; then
  echo "$([ $encoder = 1 ] && echo SoundVQ || echo NTT) encoder$([ $wine = 1 ] && echo ", through wine"):"
  for jobs in 1 4; do
    TOLVANE_BENCH_JOBS=$jobs xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "${options[@]}" "$build"
  done
  exit 0
fi
openbox >/dev/null 2>&1 &
wm=$!
tmp=$(mktemp -d /var/tmp/tolvane-window-bench.XXXXXX)
pid=
cleanup() {
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  kill "$wm" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
mkdir -p "$tmp/program" "$tmp/music" "$tmp/config/Tolvane" "$tmp/runtime" "$tmp/tmp"
chmod 700 "$tmp/runtime"
cp "$build/bin/tolvane" "$tmp/program/"
if [ $wine = 1 ]; then
  cp "$build/tests/encoders/windows/test_ntt_encoder.exe" "$tmp/program/VQenc.exe"
  cp "$build/tests/encoders/windows/test_svq_encoder.exe" "$tmp/program/SVQbatch.exe"
else
  cp "$build/tests/encoders/test_ntt_encoder" "$tmp/program/VQenc.exe"
  cp "$build/tests/encoders/test_svq_encoder" "$tmp/program/SVQbatch.exe"
fi
python3 - "$tmp/music" <<'PY'
import struct, sys
rate, channels = 44100, 2
data = b'\0' * (rate * channels * 2)
for i in range(8):
    header = b'RIFF' + struct.pack('<I', 36 + len(data)) + b'WAVEfmt ' \
        + struct.pack('<IHHIIHH', 16, 1, channels, rate, rate * channels * 2, channels * 2, 16) \
        + b'data' + struct.pack('<I', len(data))
    open('%s/take%d.wav' % (sys.argv[1], i), 'wb').write(header + data)
PY

# Waits for a shown window with this exact title, brings it to the front
# and prints its id; a window found as it is replaced is looked for again.
window_titled() {
  for _ in $(seq 1 600); do
    for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
      if xdotool windowactivate --sync "$id" 2>/dev/null; then
        echo "$id"
        return 0
      fi
    done
    sleep 0.05
  done
  echo "no window '$1' appeared" >&2
  cat "$tmp/program.out" >&2
  return 1
}

time_run() {
  rm -f "$tmp/music"/*.vqf
  cat >"$tmp/config/Tolvane/Tolvane.ini" <<INI
[Settings]
FirstRun=No
CheckSVQAtStartup=No
UseEncoder=$encoder
svqbatchpath=$tmp/program/SVQbatch.exe
SkipIfVQF=0
IdleProcess=0
ConcurrentFiles=$1

[VersionInfo]
Tolvane=0.4
INI
  env HOME="$tmp" XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" XDG_RUNTIME_DIR="$tmp/runtime" \
    TMPDIR="$tmp/tmp" WINEPREFIX="$tmp/wine" WINEDEBUG=-all TOLVANE_SITE_URL=http://127.0.0.1:9 \
    TOLVANE_TEST_ENCODER_STEP_MS=200 QT_QPA_PLATFORM=xcb "$tmp/program/tolvane" "$tmp/music"/*.wav \
    >"$tmp/program.out" 2>&1 &
  pid=$!
  window_titled 'Tolvane v0\.4' >/dev/null
  sleep 2
  window_titled 'Tolvane v0\.4' >/dev/null
  xdotool key --delay 100 alt+e
  window_titled 'Convert\.\.\.' >/dev/null
  start=$(date +%s.%N)
  xdotool key Return
  window_titled 'Message Window' >/dev/null
  end=$(date +%s.%N)
  converted=$(ls "$tmp/music"/*.vqf 2>/dev/null | wc -l)
  printf '%d at once: 8 files (%d VQFs)  %.2f s from Continue to the message window\n' "$1" "$converted" \
    "$(echo "$end - $start" | bc)"
  xdotool key Return
  sleep 0.5
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=
}

if [ $wine = 1 ]; then
  # The prefix is set up beforehand: that is paid once per machine.
  WINEPREFIX="$tmp/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1 || true
  WINEPREFIX="$tmp/wine" wineserver -w || true
fi
time_run "$TOLVANE_BENCH_JOBS"

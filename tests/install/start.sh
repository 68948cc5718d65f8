#!/usr/bin/env bash
# Installs into a temporary prefix and starts the program through its bin/
# link under Xvfb, seeded for a normal start. File > Exit must end it cleanly,
# with the run's log rotated in the program folder behind the link: the
# prefix's lib/tolvane, which is writable here.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
mkdir -p "$tmp/config/Tolvane" "$tmp/data" "$tmp/runtime"
chmod 700 "$tmp/runtime"
cat > "$tmp/config/Tolvane/Tolvane.ini" <<'INI'
[Settings]
FirstRun=No
CheckSVQAtStartup=No

[VersionInfo]
Tolvane=0.4
INI

cd "$tmp"
status=0
env -u QT_QPA_PLATFORM XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" XDG_RUNTIME_DIR="$tmp/runtime" \
  TOLVANE_SITE_URL=http://127.0.0.1:9 \
  xvfb-run -a -s "-screen 0 1280x1024x24" bash "$here/exit_through_menu.sh" "$prefix/bin/tolvane" "$tmp/program.out" \
  || status=$?

fail() {
  echo "FAIL: $*"
  echo "--- program output"; cat "$tmp/program.out" 2>/dev/null || true
  exit 1
}
[ "$status" -eq 0 ] || fail "the program did not end through File > Exit (status $status)"

program_folder=$prefix/lib/tolvane
[ ! -e "$program_folder/Tolvane.log" ] || fail "Tolvane.log was left behind in $program_folder"
[ -f "$program_folder/Tolvane.old.log" ] || fail "no Tolvane.old.log in $program_folder"
grep -q "Starting Tolvane" "$program_folder/Tolvane.old.log" || fail "the rotated log lacks 'Starting Tolvane'"
grep -q "Closing Tolvane" "$program_folder/Tolvane.old.log" || fail "the rotated log lacks 'Closing Tolvane'"
stray=$(find "$prefix/bin" "$tmp/data" -name 'Tolvane*.log')
[ -z "$stray" ] || fail "a log landed outside the program folder: $stray"
grep -q "^MainWidth=" "$tmp/config/Tolvane/Tolvane.ini" || fail "shutdown did not save the window placement"
# The conversion without a window starts through the same link, without a
# display.
version=$(env -u DISPLAY XDG_CONFIG_HOME="$tmp/config" "$prefix/bin/tolvane" --convert --version) \
  || fail "tolvane --convert --version failed"
[ "$version" = "Tolvane 0.4" ] || fail "tolvane --convert --version said '$version'"
echo "PASS: installed tolvane started from $prefix/bin and ended cleanly; --convert answers without a display"

#!/usr/bin/env bash
# The desktop file and the AppStream metainfo pass their validators, and
# everything they name is installed under the names they use.
set -euo pipefail
build=$1
src=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

desktop-file-validate "$src/data/tolvane.desktop" || fail "desktop-file-validate rejects tolvane.desktop"
appstreamcli validate --no-net "$src/data/tolvane.metainfo.xml" || fail "appstreamcli rejects tolvane.metainfo.xml"

prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
desktop=$prefix/share/applications/tolvane.desktop
metainfo=$prefix/share/metainfo/tolvane.metainfo.xml
[ -f "$desktop" ] || fail "no $desktop"
[ -f "$metainfo" ] || fail "no $metainfo"

key() { sed -n "s/^$1=//p" "$desktop"; }
exec_name=$(key Exec)
[ -x "$prefix/bin/$exec_name" ] || fail "Exec=$exec_name is not an installed program in bin/"
[ -f "$prefix/share/icons/hicolor/scalable/apps/$(key Icon).svg" ] || fail "Icon=$(key Icon) has no scalable icon"
launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")
[ "$launchable" = "tolvane.desktop" ] || fail "the metainfo launches '$launchable', not the installed tolvane.desktop"

icons=("$prefix"/share/icons/hicolor/scalable/apps/tolvane.svg
       "$prefix"/share/icons/hicolor/scalable/status/tolvane-status-{red,grey,green}.svg)
python3 - "${icons[@]}" <<'PY' || fail "an installed icon is no SVG image"
import sys
import xml.etree.ElementTree as ET
for path in sys.argv[1:]:
    if ET.parse(path).getroot().tag != "{http://www.w3.org/2000/svg}svg":
        sys.exit(f"{path}: not an SVG document")
PY
echo "PASS: desktop file, metainfo and icons"

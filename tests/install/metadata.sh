#!/usr/bin/env bash
# The desktop file and the AppStream metainfo pass their validators, and
# everything they name is installed under the names they use; the manual page
# and the documentation are installed, and the manual page typesets without
# a warning.
set -euo pipefail
build=$1
src=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

desktop-file-validate "$src/data/tolvane.desktop" || fail "desktop-file-validate rejects tolvane.desktop"
# Strict: any issue above pedantic fails. The validator does not know the
# reserved .example domain the component ID is built from, which it reports
# as a possibly wrong reverse domain name.
appstreamcli validate --no-net --strict --override=cid-maybe-not-rdns=pedantic "$src/data/tolvane.metainfo.xml" \
  || fail "appstreamcli rejects tolvane.metainfo.xml"

prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
desktop=$prefix/share/applications/tolvane.desktop
metainfo=$prefix/share/metainfo/tolvane.metainfo.xml
[ -f "$desktop" ] || fail "no $desktop"
[ -f "$metainfo" ] || fail "no $metainfo"

key() { sed -n "s/^$1=//p" "$desktop"; }
read -r exec_name exec_files <<<"$(key Exec)"
[ -x "$prefix/bin/$exec_name" ] || fail "Exec=$exec_name is not an installed program in bin/"
# Opening files from a file manager hands over local paths, any number.
[ "$exec_files" = "%F" ] || fail "Exec passes '$exec_files' instead of %F"
[ -f "$prefix/share/icons/hicolor/scalable/apps/$(key Icon).svg" ] || fail "Icon=$(key Icon) has no scalable icon"
launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")
[ "$launchable" = "tolvane.desktop" ] || fail "the metainfo launches '$launchable', not the installed tolvane.desktop"
# Software centres offer the program for the types the metainfo names; the
# desktop's MimeType is what file managers open with it. Both name the same.
desktop_types=$(key MimeType | tr ';' '\n' | sed '/^$/d' | sort)
metainfo_types=$(sed -n 's:.*<mediatype>\(.*\)</mediatype>.*:\1:p' "$metainfo" | sort)
[ -n "$desktop_types" ] || fail "the desktop file names no MimeType"
[ "$desktop_types" = "$metainfo_types" ] \
  || fail "MimeType ($(echo $desktop_types)) and the metainfo's mediatypes ($(echo $metainfo_types)) differ"
for type in audio/mpeg audio/wav; do
  grep -qx "$type" <<<"$desktop_types" || fail "the desktop file does not open $type"
done

manpage=$prefix/share/man/man1/tolvane.1.gz
[ -f "$manpage" ] || fail "no $manpage"
gzip -t "$manpage" || fail "$manpage is no gzip file"
# Both report what they cannot typeset on standard error.
zcat "$manpage" | groff -ww -z -man 2>"$tmp/groff.err" || fail "groff fails on the manual page"
[ ! -s "$tmp/groff.err" ] || { cat "$tmp/groff.err"; fail "groff warns about the manual page"; }
LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$manpage" >"$tmp/man.txt" 2>"$tmp/man.err" \
  || fail "man cannot show the manual page"
[ ! -s "$tmp/man.err" ] || { cat "$tmp/man.err"; fail "man warns about the manual page"; }
grep -q "^NAME" "$tmp/man.txt" || fail "the manual page shows no NAME section"
for doc in copyright changelog.gz; do
  [ -f "$prefix/share/doc/tolvane/$doc" ] || fail "no share/doc/tolvane/$doc"
done

icons=("$prefix"/share/icons/hicolor/scalable/apps/tolvane.svg
       "$prefix"/share/icons/hicolor/scalable/status/tolvane-status-{red,grey,green}.svg)
python3 - "${icons[@]}" <<'PY' || fail "an installed icon is no SVG image"
import sys
import xml.etree.ElementTree as ET
for path in sys.argv[1:]:
    if ET.parse(path).getroot().tag != "{http://www.w3.org/2000/svg}svg":
        sys.exit(f"{path}: not an SVG document")
PY
echo "PASS: desktop file, metainfo, icons, manual page and documentation"

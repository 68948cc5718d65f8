#!/usr/bin/env bash
# The Debian package builds from the built tree, holds the programs, the
# desktop file, the metainfo, the icons, the manual page and the documentation,
# depends on the package of every library the programs link, installs on this
# Debian system (simulated) and passes lintian without an error or a warning.
set -euo pipefail
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# Packed under a group-writable umask, as some packagers have: the package's
# folders must still come out 0755.
(umask 002; cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp" >"$tmp/cpack.log" 2>&1) \
  || { cat "$tmp/cpack.log"; fail "cpack -G DEB failed"; }
deb=$(ls "$tmp"/tolvane_0.4_*.deb)

dpkg-deb --contents "$deb" | awk '{print $6}' >"$tmp/contents"
for path in usr/bin/tolvane usr/lib/tolvane/tolvane usr/lib/tolvane/tolvane-convert usr/lib/tolvane/tolvane-site usr/lib/tolvane/aupdate \
            usr/lib/tolvane/tolvane-twinvq usr/lib/tolvane/twinvq-tables.bin \
            usr/share/applications/tolvane.desktop usr/share/metainfo/tolvane.metainfo.xml \
            usr/share/icons/hicolor/scalable/apps/tolvane.svg usr/share/man/man1/tolvane.1.gz \
            usr/share/doc/tolvane/copyright usr/share/doc/tolvane/changelog.gz; do
  grep -qx "./$path" "$tmp/contents" || fail "the package lacks /$path"
done

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = tolvane ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = 0.4 ] || fail "Version is '$(field Version)'"
[ "$(field Section)" = sound ] || fail "Section is '$(field Section)'"
[ "$(field Maintainer)" = "Brellis <support@brellis.example>" ] || fail "Maintainer is '$(field Maintainer)'"
depends=$(field Depends | tr ',' '\n' | sed 's/(.*)//; s/[[:space:]]//g')
recommends=$(field Recommends | tr ',' '\n' | sed 's/(.*)//; s/[[:space:]]//g')
grep -qx wine <<<"$recommends" || fail "wine is not recommended"
! grep -qx wine <<<"$depends" || fail "wine must not be a hard dependency"

# Which package owns a library; merged /usr knows it under /lib or /usr/lib.
owner() {
  dpkg -S "$1" 2>/dev/null || dpkg -S "${1#/usr}" 2>/dev/null || dpkg -S "/usr$1" 2>/dev/null
}
dpkg-deb -x "$deb" "$tmp/root"
for program in tolvane tolvane-convert tolvane-site aupdate tolvane-twinvq; do
  binary=$tmp/root/usr/lib/tolvane/$program
  readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' >"$tmp/needed"
  while read -r library; do
    # ldd names the dynamic loader by its path alone, without "=>".
    path=$(ldd "$binary" | awk -v lib="$library" '$1 == lib {print $3} $1 ~ ("/" lib "$") {print $1}' | head -1)
    [ -n "$path" ] || fail "$program: $library is not found on this system"
    package=$(owner "$path" | head -1 | cut -d: -f1)
    [ -n "$package" ] || fail "$program: no package owns $path"
    grep -qx "$package" <<<"$depends" || fail "$program links $library from $package, which Depends lacks"
  done <"$tmp/needed"
done

# The encoder's tables come from FFmpeg under the LGPL, and say so.
copyright=$tmp/root/usr/share/doc/tolvane/copyright
grep -q '^Files: .*twinvq-tables.bin' "$copyright" && grep -q '^License: LGPL-2.1+$' "$copyright" \
  || fail "the copyright file does not give the TwinVQ tables' licence"

# Every text that names a version names the package's.
version=$(field Version)
zcat "$tmp/root/usr/share/doc/tolvane/changelog.gz" | head -1 | grep -q "^tolvane ($version) " \
  || fail "the changelog's latest entry is not version $version"
zcat "$tmp/root/usr/share/man/man1/tolvane.1.gz" | grep -q "^\.TH TOLVANE 1 .* \"Tolvane $version\" " \
  || fail "the manual page's title line is not of version $version"
latest_release=$(sed -n 's:.*<release version="\([^"]*\)".*:\1:p' "$tmp/root/usr/share/metainfo/tolvane.metainfo.xml" | head -1)
[ "$latest_release" = "$version" ] || fail "the metainfo's latest release is $latest_release, not $version"

# Debian compresses with -9n: no name and no time stamp in the gzip header,
# so the same sources give the same package.
for gz in usr/share/man/man1/tolvane.1.gz usr/share/doc/tolvane/changelog.gz; do
  read -r flags mtime1 mtime2 mtime3 mtime4 level _ < <(od -An -tu1 -j3 -N6 "$tmp/root/$gz")
  (( (flags & 8) == 0 && mtime1 + mtime2 + mtime3 + mtime4 == 0 )) || fail "$gz keeps a name or a time stamp"
  [ "$level" -eq 2 ] || fail "$gz is not compressed at level 9"
done

lintian --fail-on error,warning --display-info "$deb" >"$tmp/lintian.log" 2>&1 \
  || { cat "$tmp/lintian.log"; fail "lintian finds errors or warnings"; }

apt-get install --simulate --no-install-recommends "$deb" >"$tmp/apt.log" 2>&1 \
  || { cat "$tmp/apt.log"; fail "apt-get cannot install the package"; }
grep -q "^Inst tolvane " "$tmp/apt.log" || { cat "$tmp/apt.log"; fail "apt-get would not install tolvane"; }
echo "PASS: $(basename "$deb"), $(stat -c %s "$deb") bytes"

#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Tolvane needs.
# Only missing packages are installed; sudo is used when not running as root.
# Packages named as arguments are installed along, for scripts that need more.
set -euo pipefail

packages=(
  cmake g++ pkg-config make
  qt6-base-dev qt6-webengine-dev qt6-httpserver-dev qt6-websockets-dev
  libtag1-dev libmpg123-dev libsoxr-dev libxcb1-dev libsodium-dev libgl-dev
  libavformat-dev libavcodec-dev libavutil-dev
  xvfb xauth x11-utils xdotool openbox desktop-file-utils appstream lintian man-db
  lame mpg123 ffmpeg python3 python3-pyftpdlib minisign dbus-daemon
  wine wine64 wine32:i386 gcc-mingw-w64-i686 g++-mingw-w64-i686
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
echo "Installing: ${missing[*]}"
# The encoders are 32-bit Windows programs: wine runs them with its i386 part.
if [[ " ${missing[*]}" == *":i386"* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo_cmd[@]}" dpkg --add-architecture i386
fi
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"

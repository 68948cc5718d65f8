#!/usr/bin/env bash
# Runs the tests of a built tree: run-tests.sh BUILD_DIR [CTEST_OPTIONS...].
# Started as root, it runs the tests that install or package as root and all
# others as the unprivileged user tolvane-test, since root hides permission
# faults; that user gets the build tree and a home of its own.
set -euo pipefail
build=$(cd "$1" && pwd)
shift
export QT_QPA_PLATFORM=offscreen
root_only='^install_'

if [ "$(id -u)" -ne 0 ]; then
  cd "$build"
  exec ctest --output-on-failure --timeout 600 "$@"
fi

export QTWEBENGINE_DISABLE_SANDBOX=1
user=tolvane-test
id -u "$user" >/dev/null 2>&1 || useradd --system --user-group --shell /usr/sbin/nologin --no-create-home "$user"

home=$(mktemp -d /tmp/tolvane-test-home.XXXXXX)
# Folders above the tree that the user cannot pass get search permission for
# the run only; their modes are put back on exit.
restore_modes=()
cleanup() {
  local entry
  for entry in "${restore_modes[@]}"; do chmod "${entry%% *}" "${entry#* }"; done
  rm -rf "$home"
}
trap cleanup EXIT
dir=$build
while [ "$dir" != / ]; do
  if ! runuser -u "$user" -- test -x "$dir"; then
    restore_modes+=("$(stat -c %a "$dir") $dir")
    chmod o+x "$dir"
  fi
  dir=$(dirname "$dir")
done
status=0
(cd "$build" && ctest --output-on-failure --timeout 600 -R "$root_only" "$@") || status=$?
# Ownership of the build tree, taken after root's tests wrote their part of
# it, lets the user write its test output; root builds in it as before.
chown -R "$user": "$build" "$home"
mkdir -m 700 "$home/runtime" "$home/tmp" && chown "$user": "$home/runtime" "$home/tmp"

(cd "$build" && runuser -u "$user" -- env HOME="$home" XDG_RUNTIME_DIR="$home/runtime" TMPDIR="$home/tmp" \
  XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
  ctest --output-on-failure --timeout 600 -E "$root_only" "$@") || status=$?
exit "$status"

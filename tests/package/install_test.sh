#!/usr/bin/env bash
# Builds the Debian packages from the build tree, checks them with lintian,
# unpacks them into a temporary root and runs what they installed from there,
# in an environment that knows nothing of the build: the hall app opens its
# window on an X screen of its own with a fresh home, and the server stand-in
# starts from the installed demo competition.
#
#   install_test.sh BUILD_DIR CPACK
set -euo pipefail
build=$(cd "$1" && pwd)
cpack=$2

tmp=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT

fail() {
  echo "package_install: $*" >&2
  exit 1
}
# Every wait has a deadline, so a stuck step fails and says which it was.
wait_for() {
  local seconds=$1 what=$2
  shift 2
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    ((SECONDS < deadline)) || fail "$what: nothing after ${seconds} s"
    sleep 0.2
  done
}

# The packages, as `make package` makes them, but into a directory of our own.
if ! (cd "$build" && "$cpack" -G DEB -B "$tmp/pkg") >"$tmp/cpack.log" 2>&1; then
  cat "$tmp/cpack.log" >&2
  fail "cpack failed"
fi
debs=("$tmp"/pkg/velto-hall_*.deb "$tmp"/pkg/velto-devserver_*.deb)
for deb in "${debs[@]}"; do [[ -f $deb ]] || fail "no package $deb"; done

if ! lintian --fail-on error,warning "${debs[@]}" >"$tmp/lintian.log" 2>&1; then
  cat "$tmp/lintian.log" >&2
  fail "lintian reports errors or warnings"
fi

root=$tmp/root
for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$root"; done
share=$root/usr/share

# The desktop entry names a program and an icon the package installs.
entry=$share/applications/cz.orsav.VeltoHall.desktop
[[ -f $entry ]] || fail "no desktop entry"
field() { sed -n "s/^$1=//p" "$entry"; }
[[ -x $root/usr/bin/$(field Exec) ]] || fail "Exec=$(field Exec) is not installed"
for size in 32 128 256; do
  icon=$share/icons/hicolor/${size}x${size}/apps/$(field Icon).png
  [[ -f $icon ]] || fail "no ${size}x${size} icon $(field Icon)"
  [[ $(identify -format %wx%h "$icon") == "${size}x${size}" ]] ||
    fail "the ${size}x${size} icon is $(identify -format %wx%h "$icon")"
done

# A fresh home and nothing else from this environment.
home=$tmp/home
scratch=$tmp/scratch
mkdir -p "$home" "$scratch"
cd "$tmp"
clean_env=(env -i "HOME=$home" "XDG_DATA_HOME=$home/.local/share" "XDG_CONFIG_HOME=$home/.config"
  "XDG_CACHE_HOME=$home/.cache" "TMPDIR=$scratch" "PATH=/usr/bin:/bin" "LANG=C.UTF-8")

# An X screen of our own: the window search sees only this app's windows.
Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.err" &
xvfb=$!
pids+=("$xvfb")
x_ready() {
  kill -0 "$xvfb" 2>/dev/null || { cat "$tmp/xvfb.err" >&2; fail "Xvfb ended"; }
  test -s "$tmp/display"
}
wait_for 10 "Xvfb's display number" x_ready
display=:$(head -n1 "$tmp/display")

"${clean_env[@]}" "DISPLAY=$display" "DBUS_SESSION_BUS_ADDRESS=${DBUS_SESSION_BUS_ADDRESS:-}" \
  NO_AT_BRIDGE=1 "$root/usr/bin/velto-hall" >"$tmp/hall.out" 2>"$tmp/hall.err" &
hall=$!
pids+=("$hall")
window() {
  kill -0 "$hall" 2>/dev/null || { cat "$tmp/hall.err" >&2; fail "velto-hall ended"; }
  win=$(DISPLAY=$display xdotool search --name '^ORSAV IS Hala$' 2>/dev/null | head -n1 || true)
  [[ -n $win ]]
}
wait_for 30 'the window "ORSAV IS Hala"' window
# The desktop ties the window to its entry, and so to its name and icon, by
# the window's class or by its application id.
property() { DISPLAY=$display xprop -id "$win" "$1"; }
property WM_CLASS | grep -q "\"$(field StartupWMClass)\"" ||
  fail "the window's $(property WM_CLASS) is not the entry's StartupWMClass"
property _GTK_APPLICATION_ID | grep -q '"cz.orsav.VeltoHall"' ||
  fail "the window's $(property _GTK_APPLICATION_ID) does not name the entry"
wait_for 10 "the device store in the fresh home" test -f "$home/.local/share/velto-hall/velto-hall.db"
# The window draws its words in the program's own faces, which it holds in
# memory: the app maps them, and writes no file of its own anywhere.
face_mapped() { grep -q "/memfd:archivo-latin-wdth-normal.ttf" "/proc/$hall/maps"; }
wait_for 10 "the face Archivo drawn from memory" face_mapped
[[ -z $(ls -A "$scratch") ]] || fail "velto-hall wrote to TMPDIR: $(ls -A "$scratch")"
ended() { ! kill -0 "$1" 2>/dev/null; }
kill -TERM "$hall"
wait_for 10 "velto-hall ending on SIGTERM" ended "$hall"
wait "$hall" || fail "velto-hall ended with status $? on SIGTERM: $(cat "$tmp/hall.err")"

"${clean_env[@]}" "$root/usr/bin/velto-devserver" --port 0 --data "$tmp/server" \
  --seed "$share/velto-devserver/seeds/demo.json" >"$tmp/server.out" 2>"$tmp/server.err" &
server=$!
pids+=("$server")
listening() {
  kill -0 "$server" 2>/dev/null || { cat "$tmp/server.err" >&2; fail "velto-devserver ended"; }
  grep -q '^listening' "$tmp/server.out"
}
wait_for 10 "velto-devserver listening" listening
address=$(awk '/^listening/ { print $2 }' "$tmp/server.out")
answer=$(curl -sS --max-time 10 -w ' %{http_code}' -H 'Authorization: Bearer not-a-device' \
  "http://$address/api/live/me?protocol=3&app_version=0.3.0")
[[ $answer == *'"code":"bad_token"'*' 401' ]] || fail "/api/live/me answered: $answer"
# The control script finds the server through its data directory alone.
"${clean_env[@]}" "$root/usr/bin/velto-devctl" --data "$tmp/server" state >"$tmp/state.json" ||
  fail "velto-devctl state failed"
grep -q '"competition": "velka-cena-hane-2025"' "$tmp/state.json" ||
  fail "velto-devctl state: $(cat "$tmp/state.json")"

echo "package_install: $(basename -a "${debs[@]}" | tr '\n' ' ')installed and ran"

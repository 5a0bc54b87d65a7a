#!/usr/bin/env bash
# Starts Kelmarind on the demo hexapod, connected to a virtual servo
# controller: installs what is missing, builds, prepares a working folder and
# runs the program there. The controller stops when the program ends.
set -euo pipefail

usage() {
  cat <<'EOF'
Usage: bash scripts/run-demo.sh [--reset] [--xvfb] [--screenshot FILE] [--help]

Runs Kelmarind on the demo hexapod with a virtual servo controller on a
pseudo-terminal (COM1). The working folder is $KELMARIND_DEMO_DIR, or else
~/.local/share/kelmarind-demo. Kelmarind rewrites Kelmarind.ini there when it
ends, so your changes stay from run to run; only the [COM] entries that wire
the controller (device1, port, connect) are set again on every start.

  --reset            start again from the demo's Kelmarind.ini and geometry
  --xvfb             run on a virtual display (xvfb-run), for machines
                     without one; takes a screenshot and ends by itself
  --screenshot FILE  where --xvfb puts its screenshot
                     (default: screenshot.png in the working folder)
  --help             this text

The controller's log (every servo batch it receives) is controller.log in the
working folder.
EOF
}

reset=0
xvfb=0
shot=""
while [ $# -gt 0 ]; do
  case "$1" in
    --reset) reset=1 ;;
    --xvfb) xvfb=1 ;;
    --screenshot) shift; [ $# -gt 0 ] || { usage >&2; exit 2; }; shot="$1" ;;
    --help|-h) usage; exit 0 ;;
    *) echo "run-demo: unknown argument '$1'" >&2; usage >&2; exit 2 ;;
  esac
  shift
done

root="$(cd "$(dirname "$0")/.." && pwd)"
# Seconds the first build of the demo's two programs takes on a 2-core
# machine (an estimate until measured on an idle machine; docs/performance.md).
KELMARIND_DEMO_BUILD_SECONDS_2CORES=600
build="${KELMARIND_BUILD:-$root/build}"
demo="${KELMARIND_DEMO_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/kelmarind-demo}"

if [ "$xvfb" -eq 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<EOF
run-demo: there is no display (DISPLAY is not set).
Run the demo on a virtual display instead; it takes a screenshot and ends:
    bash scripts/run-demo.sh --xvfb
or start it by hand under Xvfb after a first run of this script:
    cd "$demo" && xvfb-run -a -s "-screen 0 1280x1024x24" "$build/app/kelmarind"
EOF
  exit 1
fi

bash "$root/scripts/setup.sh"

# Only what the demo needs: the program and the virtual controller, not the
# tests and benchmarks (scripts/build.sh builds everything).
if [ ! -x "$build/app/kelmarind" ]; then
  estimate=$(( (KELMARIND_DEMO_BUILD_SECONDS_2CORES * 2 / $(nproc) + 59) / 60 ))
  echo "run-demo: first build of the program and the virtual controller: about $estimate min on $(nproc) cores"
fi
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target kelmarind kelmarind-virtual-controller

# The working folder, outside the repository.
mkdir -p "$demo"
if [ "$reset" -eq 1 ] || [ ! -e "$demo/Kelmarind.ini" ]; then
  cp "$root/examples/Kelmarind.ini" "$demo/Kelmarind.ini"
fi
mkdir -p "$demo/Geometrie"
for f in "$root"/examples/Geometrie/*; do
  if [ "$reset" -eq 1 ] || [ ! -e "$demo/Geometrie/$(basename "$f")" ]; then
    cp "$f" "$demo/Geometrie/"
  fi
done

# The controller's pseudo-terminal gets a fixed name in the working folder,
# so device1 stays the same from run to run.
link="$demo/COM1"

# Sets device1, port and connect in section [COM], keeping everything else
# byte for byte (the file has CR LF line ends). Plain awk: no locale matters.
ini="$demo/Kelmarind.ini"
LC_ALL=C awk -v device="$link" '
  function emit_missing() {
    if (!seen_device)  printf "device1=%s\r\n", device
    if (!seen_port)    printf "port=1\r\n"
    if (!seen_connect) printf "connect=1\r\n"
    done = 1
  }
  {
    line = $0; sub(/\r$/, "", line)
    if (line ~ /^\[.*\]$/) {
      if (in_com && !done) emit_missing()
      in_com = (line == "[COM]")
      if (in_com) com_found = 1
      print; next
    }
    if (in_com) {
      if (line ~ /^device1=/) { printf "device1=%s\r\n", device; seen_device = 1; next }
      if (line ~ /^port=/)    { printf "port=1\r\n"; seen_port = 1; next }
      if (line ~ /^connect=/) { printf "connect=1\r\n"; seen_connect = 1; next }
      if (line == "" && !done) emit_missing()
    }
    print
  }
  END {
    if (in_com && !done) emit_missing()
    if (!com_found) printf "\r\n[COM]\r\ndevice1=%s\r\nport=1\r\nconnect=1\r\n", device
  }
' "$ini" > "$ini.new"
mv "$ini.new" "$ini"

controller_pid=""
stop_controller() {
  if [ -n "$controller_pid" ]; then
    kill "$controller_pid" 2>/dev/null || true
    wait "$controller_pid" 2>/dev/null || true
    controller_pid=""
  fi
}
trap stop_controller EXIT
trap 'exit 130' INT TERM HUP

# Without a keyboard of its own the controller serves the line until it is
# stopped; its keys would otherwise compete with this terminal.
"$build/tools/virtualcontroller/kelmarind-virtual-controller" --link "$link" \
  </dev/null >"$demo/controller.log" 2>&1 &
controller_pid=$!
for _ in $(seq 1 50); do
  [ -L "$link" ] && break
  kill -0 "$controller_pid" 2>/dev/null || { cat "$demo/controller.log" >&2; exit 1; }
  sleep 0.1
done
[ -L "$link" ] || { echo "run-demo: the virtual controller did not start" >&2; exit 1; }

echo "run-demo: working folder $demo"
echo "run-demo: virtual controller on $(readlink "$link") (log: $demo/controller.log)"

status=0
if [ "$xvfb" -eq 1 ]; then
  shot="${shot:-$demo/screenshot.png}"
  case "$shot" in /*) ;; *) shot="$PWD/$shot" ;; esac
  echo "run-demo: running on a virtual display; screenshot: $shot"
  (cd "$demo" && KELMARIND_SCREENSHOT="$shot" \
     xvfb-run -a -s "-screen 0 1280x1024x24" "$build/app/kelmarind") || status=$?
else
  (cd "$demo" && "$build/app/kelmarind") || status=$?
fi
stop_controller
exit "$status"

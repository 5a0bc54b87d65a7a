#!/usr/bin/env bash
# Makes the pictures of the user guide (docs/images/*.png) under a virtual
# display: the program runs on a fresh copy of the demo, once per picture;
# each dialog is opened through its menu command as a user would open it, so
# the pictures show the dialogs as the program has them now.
#   bash scripts/screenshots.sh            (builds the program first)
#   bash scripts/screenshots.sh servos     (only the pictures named)
#   bash scripts/screenshots.sh laptop     (the whole 1366x768 screen)
#   bash scripts/screenshots.sh servoverlauf  (the live servo plot while keys
#                                            move the platform)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KELMARIND_BUILD:-$root/build}"
out="$root/docs/images"

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target kelmarind kelmarind-pose kelmarind-virtual-controller >/dev/null

# Picture name and the menu command that opens its window (0: the main
# window alone). The numbers are the program's command numbers.
shots=(
  "hauptfenster 0"
  "arbeitsraum 32960"
  "licht 32882"
  "szene 32872"
  "viewpoints 32871"
  "objekte 32902"
  "servos 32903"
  "plattform 32904"
  "servotester 32891"
  "schnittstelle 32892"
  "tastatur 32934"
  "joystick 32933"
  "3d-maus 32935"
  "info 57664"
)

# "laptop" (below) is the one picture of the whole screen; "diagramme" the
# plot files of kelmarind-pose.
laptop=1
plots=1
servoplot=1
if [ $# -gt 0 ]; then
  wanted=()
  laptop=0
  plots=0
  servoplot=0
  for name in "$@"; do [ "$name" = laptop ] && laptop=1; [ "$name" = diagramme ] && plots=1; done
  for name in "$@"; do [ "$name" = servoverlauf ] && servoplot=1; done
  for shot in "${shots[@]}"; do
    for name in "$@"; do
      [ "${shot% *}" = "$name" ] && wanted+=("$shot")
    done
  done
  [ ${#wanted[@]} -gt 0 ] || [ "$laptop" -eq 1 ] || [ "$plots" -eq 1 ] || [ "$servoplot" -eq 1 ] \
    || { echo "screenshots: no picture named $*" >&2; exit 2; }
  shots=("${wanted[@]}")
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

# One virtual display for all pictures.
cat >"$work/run.sh" <<'INNER'
set -euo pipefail
binary="$1"; work="$2"; out="$3"; shift 3
for shot in "$@"; do
  name="${shot% *}"; command="${shot#* }"
  rm -rf "$work/demo"; cp -r "$EXAMPLES" "$work/demo"
  (cd "$work/demo" && KELMARIND_SCREENSHOT="$out/$name.png" KELMARIND_SCREENSHOT_DELAY=2000 \
     KELMARIND_SCREENSHOT_COMMAND="$command" "$binary" >/dev/null 2>"$work/$name.err") \
    || { cat "$work/$name.err" >&2; echo "screenshots: $name FAILED" >&2; exit 1; }
  echo "screenshots: $out/$name.png"
done
INNER
if [ ${#shots[@]} -gt 0 ]; then
  EXAMPLES="$root/examples" xvfb-run -a -s "-screen 0 1280x1024x24" \
    bash "$work/run.sh" "$build/app/kelmarind" "$work" "$out" "${shots[@]}"
fi

# A laptop's screen: the main window and the object dialog side by side on
# 1366x768 under a window manager, taken whole.
if [ "$laptop" -eq 1 ]; then
  cat >"$work/laptop.sh" <<'INNER'
set -euo pipefail
binary="$1"; work="$2"; out="$3"
openbox >/dev/null 2>&1 &
rm -rf "$work/demo"; cp -r "$EXAMPLES" "$work/demo"
(cd "$work/demo" && KELMARIND_SCREENSHOT="$out/laptop.png" KELMARIND_SCREENSHOT_SCREEN=1 \
   KELMARIND_SCREENSHOT_DELAY=6000 KELMARIND_SCREENSHOT_COMMAND=32902 "$binary" >/dev/null 2>"$work/laptop.err") \
  || { cat "$work/laptop.err" >&2; echo "screenshots: laptop FAILED" >&2; exit 1; }
echo "screenshots: $out/laptop.png"
INNER
  EXAMPLES="$root/examples" xvfb-run -a -s "-screen 0 1366x768x24" \
    bash "$work/laptop.sh" "$build/app/kelmarind" "$work" "$out"
fi

# The plot files, made without a display: the preview of the example script
# (what "Recorder → Aufnahme ansehen …" shows) and the room per axis.
if [ "$plots" -eq 1 ]; then
  (cd "$root/examples" && "$build/tools/pose/kelmarind-pose" --script beispiel-aufnahme.txt \
     --plot "$out/aufnahme-ansehen.png" >/dev/null)
  echo "screenshots: $out/aufnahme-ansehen.png"
  (cd "$root/examples" && "$build/tools/pose/kelmarind-pose" --workspace --plot "$out/bewegungsreserve-diagramm.png" \
     >/dev/null)
  echo "screenshots: $out/bewegungsreserve-diagramm.png"
fi

# The live servo plot: the main window connected to a virtual controller
# while keys move the platform (right, up, left, down, up past the demo's
# bounds, back to the centre, turns), "Servoverlauf" switched on through its
# menu command half way, and at the end the emergency stop (space). The panel
# shows the moves from before it was switched on too.
if [ "$servoplot" -eq 1 ]; then
  cat >"$work/servoplot.sh" <<'INNER'
set -euo pipefail
binary="$1"; controller="$2"; work="$3"; out="$4"
rm -rf "$work/demo"; cp -r "$EXAMPLES" "$work/demo"
"$controller" --link "$work/demo/COM1" </dev/null >"$work/controller.log" 2>&1 &
controller_pid=$!
trap 'kill "$controller_pid" 2>/dev/null || true' EXIT
for _ in $(seq 1 50); do [ -L "$work/demo/COM1" ] && break; sleep 0.1; done
# COM1 is the controller, connected at the start (the file has CR LF line ends).
sed -i "s|^connect=0\r\$|device1=$work/demo/COM1\r\nconnect=1\r|" "$work/demo/Kelmarind.ini"
(cd "$work/demo" && KELMARIND_SCREENSHOT="$out/servoverlauf.png" KELMARIND_SCREENSHOT_DELAY=24000 \
   KELMARIND_SCREENSHOT_COMMAND=32961 "$binary" >/dev/null 2>"$work/servoverlauf.err") &
app=$!
sleep 3
press() { for _ in $(seq 1 "$2"); do xdotool key "$1"; sleep "$3"; done; }
press Right 10 0.15; press Prior 6 0.15; press Left 20 0.1; press Next 12 0.1
press Prior 30 0.05; sleep 0.5; press Home 1 0.5; press d 8 0.1; press a 16 0.1
sleep 1
xdotool key space
wait "$app" || { cat "$work/servoverlauf.err" >&2; echo "screenshots: servoverlauf FAILED" >&2; exit 1; }
echo "screenshots: $out/servoverlauf.png"
INNER
  EXAMPLES="$root/examples" xvfb-run -a -s "-screen 0 1280x1024x24" \
    bash "$work/servoplot.sh" "$build/app/kelmarind" \
    "$build/tools/virtualcontroller/kelmarind-virtual-controller" "$work" "$out"
fi

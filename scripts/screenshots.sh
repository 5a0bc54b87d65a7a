#!/usr/bin/env bash
# Makes the pictures of the user guide (docs/images/*.png) under a virtual
# display: the program runs on a fresh copy of the demo, once per picture;
# each dialog is opened through its menu command as a user would open it, so
# the pictures show the dialogs as the program has them now.
#   bash scripts/screenshots.sh            (builds the program first)
#   bash scripts/screenshots.sh servos     (only the pictures named)
#   bash scripts/screenshots.sh laptop     (the whole 1366x768 screen)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KELMARIND_BUILD:-$root/build}"
out="$root/docs/images"

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target kelmarind >/dev/null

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

# "laptop" (below) is the one picture of the whole screen.
laptop=1
if [ $# -gt 0 ]; then
  wanted=()
  laptop=0
  for name in "$@"; do [ "$name" = laptop ] && laptop=1; done
  for shot in "${shots[@]}"; do
    for name in "$@"; do
      [ "${shot% *}" = "$name" ] && wanted+=("$shot")
    done
  done
  [ ${#wanted[@]} -gt 0 ] || [ "$laptop" -eq 1 ] || { echo "screenshots: no picture named $*" >&2; exit 2; }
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

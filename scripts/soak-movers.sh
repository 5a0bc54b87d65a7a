#!/usr/bin/env bash
# The real program on the demo hexapod under three movers at once: a long
# playback, the remote keypad at the line's rate and keys typed into the
# window, for a bounded time. Afterwards every batch at the virtual
# controller must be well formed, the program's memory flat, and SIGTERM
# must end it within 2 s. scripts/test.sh runs a short one.
#
#   bash scripts/soak-movers.sh [SECONDS]     (default 120)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KELMARIND_BUILD:-$root/build}"
seconds="${1:-120}"

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target kelmarind kelmarind_soak_movers >/dev/null
LC_ALL=C.UTF-8 xvfb-run -a -s "-screen 0 1366x768x24" "$build/tests/soak/kelmarind_soak_movers" "$seconds"

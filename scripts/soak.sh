#!/usr/bin/env bash
# Crash safety, tried for real. Not part of the test command's full run;
# scripts/test.sh runs a short one.
#
#   bash scripts/soak.sh [TRIALS]     (default 1000)
#
# 1. Killed while writing: the program's own configuration store and recorder
#    (in kelmarind_soak_writer) write "Kelmarind.ini" and "recordfile.txt"
#    over and over; SIGKILL hits them at a random moment. Afterwards each file
#    must be the old one or the new one, whole, byte for byte. No temporary
#    file may be left, except one named "<file>.<pid>-<n>.tmp" by a kill in
#    the moment between its being whole and the rename; the next write must
#    remove that one.
# 2. Full disk: on a small tmpfs that is then filled up, a new write must
#    fail, the old file must stay whole, and the user must be told. Mounting
#    needs root; without it this part is skipped with a message.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KELMARIND_BUILD:-$root/build}"
trials="${1:-1000}"

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target kelmarind_soak_writer >/dev/null
writer="$build/tests/soak/kelmarind_soak_writer"

work="$(mktemp -d)"
mnt=""
cleanup() {
  [ -n "$mnt" ] && { umount "$mnt" 2>/dev/null || true; rmdir "$mnt" 2>/dev/null || true; }
  rm -rf "$work"
}
trap cleanup EXIT

# Last generation the writer reported whole for a file ("ini" or "script").
last_done() { awk -v what="$1" -v old="$3" '$1 == what { g = $2 } END { print (g == "" ? old : g) }' "$2"; }

echo "soak: $trials kills while writing (folder $work)"
start=$SECONDS
named=0
for trial in $(seq 1 "$trials"); do
  folder="$work/t"
  rm -rf "$folder"; mkdir -p "$folder"
  old=$((trial * 1000))
  "$writer" once "$folder" "$old"
  # Emptied here: a kill can come before the writer's own redirection.
  : >"$work/out"
  "$writer" loop "$folder" $((old + 1)) >>"$work/out" 2>"$work/err" &
  pid=$!
  sleep "$(printf '0.%03d' $((RANDOM % 80 + 1)))"
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  ini="$(last_done ini "$work/out" "$old")"
  script="$(last_done script "$work/out" "$old")"
  if ! "$writer" check "$folder" "$ini" "$script"; then
    echo "soak: trial $trial FAILED (last whole writes: ini $ini, script $script)" >&2
    cp -r "$folder" "$root/soak-failure-$trial"
    echo "soak: the files are kept in $root/soak-failure-$trial" >&2
    exit 1
  fi
  leftovers="$(find "$folder" -mindepth 1 ! -name Kelmarind.ini ! -name recordfile.txt ! -name '*.[0-9]*-[0-9]*.tmp')"
  if [ -n "$leftovers" ]; then
    echo "soak: trial $trial FAILED: left behind: $leftovers" >&2
    exit 1
  fi
  if [ -n "$(find "$folder" -name '*.tmp')" ]; then
    named=$((named + 1))
    "$writer" once "$folder" $((old + 999))
    leftovers="$(find "$folder" -mindepth 1 ! -name Kelmarind.ini ! -name recordfile.txt)"
    if [ -n "$leftovers" ]; then
      echo "soak: trial $trial FAILED: the next write left $leftovers" >&2
      exit 1
    fi
  fi
done
echo "soak: $trials kills, every file old or new and whole, nothing left behind" \
  "($named killed while renaming, removed by the next write; $((SECONDS - start)) s)"

if [ "$(id -u)" -ne 0 ]; then
  echo "soak: full disk SKIPPED: mounting a small tmpfs needs root (run as root to try it)"
  exit 0
fi
mnt="$(mktemp -d)"
if ! mount -t tmpfs -o size=256k tmpfs "$mnt" 2>/dev/null; then
  rmdir "$mnt"; mnt=""
  echo "soak: full disk SKIPPED: this machine does not allow mounting a tmpfs"
  exit 0
fi
"$writer" once "$mnt" 1
dd if=/dev/zero of="$mnt/filler" bs=4k 2>/dev/null || true
status=0
"$writer" once "$mnt" 6 2>"$work/full.err" || status=$?
[ "$status" -eq 1 ] || { cat "$work/full.err" >&2; echo "soak: full disk: the failed write was not reported (status $status)" >&2; exit 1; }
grep -q "Fehler beim Schreiben von $mnt/Kelmarind.ini" "$work/full.err" \
  && grep -q "Datenträger .* ist voll" "$work/full.err" \
  || { cat "$work/full.err" >&2; echo "soak: full disk: the message does not name the full disk" >&2; exit 1; }
# Generation 1 is there and whole (generation 2 was never written).
"$writer" check "$mnt" 1 1 || { echo "soak: full disk: the old file did not survive" >&2; exit 1; }
leftovers="$(find "$mnt" -name '*.??????' | wc -l)"
[ "$leftovers" -eq 0 ] || { echo "soak: full disk: temporary files left behind" >&2; exit 1; }
echo "soak: full disk: old files whole, the user was told:"
sed 's/^/    /' "$work/full.err" | head -4

#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in the C locale,
# once in a German one, then the fuzz targets for a short while.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KELMARIND_BUILD:-$root/build}"

bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"

cd "$build"
echo "== tests (C locale)"
LC_ALL=C.UTF-8 ctest --output-on-failure --timeout 600
echo "== tests (de_DE.UTF-8)"
LC_ALL=de_DE.UTF-8 ctest --output-on-failure --timeout 600

echo "== fuzzing (${KELMARIND_FUZZ_SECONDS:-30} s per target)"
bash "$root/scripts/fuzz.sh" "${KELMARIND_FUZZ_SECONDS:-30}"

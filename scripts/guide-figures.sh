#!/usr/bin/env bash
# Writes the figures of the user guide that come from a run of the program's
# tools on the demo hexapod, between the guide's "<!-- Lauf: NAME -->" and
# "<!-- Ende -->" marks, so they are never typed by hand:
#   workspace  the lines of kelmarind-pose --workspace
#   volume     the volume those lines end with, as the status line shows it
# tools_tests checks that the guide agrees with a run.
#   bash scripts/guide-figures.sh          (KELMARIND_BUILD: the build folder)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KELMARIND_BUILD:-$root/build}"
guide="$root/docs/benutzerhandbuch.md"

cmake --build "$build" --target kelmarind-pose >/dev/null
# From the examples folder, as the guide's command runs beside Kelmarind.ini.
workspace="$(cd "$root/examples" && "$build/tools/pose/kelmarind-pose" --config Kelmarind.ini --workspace)"

python3 - "$guide" "$workspace" <<'PY'
import re
import sys

path, workspace = sys.argv[1], sys.argv[2]
with open(path, encoding="utf-8") as f:
    text = f.read()
figures = {
    "workspace": "\n```text\n" + workspace + "\n```\n",
    "volume": workspace.splitlines()[-1].split()[1],
}
for name, figure in figures.items():
    text, count = re.subn(r"(<!-- Lauf: " + name + r" -->).*?(<!-- Ende -->)",
                          lambda m: m.group(1) + figure + m.group(2), text, flags=re.S)
    if count == 0:
        sys.exit(f"guide-figures: no mark for {name} in {path}")
with open(path, "w", encoding="utf-8") as f:
    f.write(text)
PY
echo "guide-figures: $guide written"

#!/usr/bin/env bash
# Runs the demo on a virtual display and writes docs/screenshot.png. Uses a
# fresh working folder, so a demo folder of your own is not touched.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
KELMARIND_DEMO_DIR="$work" bash "$root/scripts/run-demo.sh" --reset --xvfb --screenshot "$root/docs/screenshot.png"
echo "screenshot: $root/docs/screenshot.png"

#!/usr/bin/env bash
# Runs a command on an X server with two displays of 1920x1080 side by side:
# Xorg with the dummy video driver (Debian xserver-xorg-video-dummy), its
# first two RandR outputs switched on. Used by the tests of 3D mode on two
# displays. Exits 77 (a skipped test) when such a server cannot be started.
#
#   scripts/two-displays.sh <command> [arguments...]
set -uo pipefail

command -v Xorg >/dev/null && command -v xrandr >/dev/null || exit 77

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/xorg.conf" <<'CONF'
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 256000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0 - 1000.0
  VertRefresh 5.0 - 200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 3840 1080
  EndSubSection
EndSection
CONF

# A free display number.
display=90
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
  display=$((display + 1))
done

Xorg ":$display" -config "$work/xorg.conf" -noreset -nolisten tcp -logfile "$work/xorg.log" >/dev/null 2>&1 &
xorg=$!
trap 'kill $xorg 2>/dev/null; wait $xorg 2>/dev/null; rm -rf "$work"' EXIT

export DISPLAY=":$display"
for _ in $(seq 100); do
  xrandr >/dev/null 2>&1 && break
  kill -0 $xorg 2>/dev/null || exit 77
  sleep 0.1
done
xrandr --addmode DUMMY1 1920x1080 >/dev/null 2>&1
xrandr --output DUMMY0 --mode 1920x1080 --pos 0x0 --output DUMMY1 --mode 1920x1080 --pos 1920x0 >/dev/null 2>&1 || exit 77

"$@"

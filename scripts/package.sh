#!/usr/bin/env bash
# Builds the Debian package of Kelmarind with CPack into build/package/ (or
# $KELMARIND_BUILD/package). With --check it then checks the package: its
# file list, lintian, the desktop entry and the AppStream metainfo, its
# computed dependencies, and that the tools run from an unpacked copy, the
# program's --help and --version without a display.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KELMARIND_BUILD:-$root/build}"
check=0
case "${1:-}" in
  --check) check=1 ;;
  "") ;;
  *) echo "usage: bash scripts/package.sh [--check]" >&2; exit 2 ;;
esac

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target kelmarind kelmarind-pose kelmarind-virtual-controller \
  kelmarind-stlgen kelmarind_manpages >/dev/null
rm -rf "$build/package"
(cd "$build" && cpack -G DEB -B "$build/package" >/dev/null)
deb="$(ls "$build"/package/kelmarind_*.deb)"
echo "package: $deb"
[ "$check" -eq 1 ] || exit 0

fail() { echo "package check: $*" >&2; exit 1; }

files="$(dpkg-deb -c "$deb" | awk '{print $6}')"
for f in ./usr/bin/kelmarind ./usr/bin/kelmarind-pose ./usr/bin/kelmarind-virtual-controller \
         ./usr/bin/kelmarind-stlgen \
         ./usr/share/applications/de.kelmarind.Kelmarind.desktop \
         ./usr/share/metainfo/de.kelmarind.Kelmarind.metainfo.xml \
         ./usr/share/icons/hicolor/scalable/apps/de.kelmarind.Kelmarind.svg \
         ./usr/share/kelmarind/demo/Kelmarind.ini \
         ./usr/share/kelmarind/demo/Geometrie/servo.stl \
         ./usr/share/man/man1/kelmarind-pose.1.gz \
         ./usr/share/man/man1/kelmarind-virtual-controller.1.gz \
         ./usr/share/man/man1/kelmarind-stlgen.1.gz \
         ./usr/share/doc/kelmarind/benutzerhandbuch.md \
         ./usr/share/doc/kelmarind/copyright \
         ./usr/share/doc/kelmarind/changelog.gz; do
  grep -qxF "$f" <<<"$files" || fail "$f is missing from the package"
done

# Debian's own checks, the pedantic ones too: an error or a warning fails.
lintian -I -E --pedantic --fail-on error,warning "$deb" 2> >(grep -v 'running with root privileges' >&2) \
  || fail "lintian finds errors or warnings"

depends="$(dpkg-deb -f "$deb" Depends)"
grep -q "libqt6widgets6" <<<"$depends" || fail "computed dependencies lack Qt: $depends"
twice="$(tr ',' '\n' <<<"$depends" | awk '{print $1}' | sort | uniq -d)"
[ -z "$twice" ] || fail "Depends names $twice more than once: $depends"

unpacked="$(mktemp -d)"
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
desktop-file-validate "$unpacked/usr/share/applications/de.kelmarind.Kelmarind.desktop" \
  || fail "desktop-file-validate rejects the desktop entry"
appstreamcli validate --no-net "$unpacked/usr/share/metainfo/de.kelmarind.Kelmarind.metainfo.xml" >/dev/null \
  || fail "appstreamcli rejects the metainfo"

# The dry-run tool of the unpacked copy, on the demo it ships.
batch="$(echo "0 21 0 0 0 0" | "$unpacked/usr/bin/kelmarind-pose" --config "$unpacked/usr/share/kelmarind/demo/Kelmarind.ini")"
[ "$batch" = "(m0104)(m1105)(m2104)(m3105)(m4104)(m5105)" ] || fail "unpacked kelmarind-pose printed '$batch'"
"$unpacked/usr/bin/kelmarind-virtual-controller" --help >/dev/null || fail "unpacked kelmarind-virtual-controller fails"
# Over ssh: no display, and no platform chosen for Qt.
for option in --help --version; do
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$unpacked/usr/bin/kelmarind" "$option" >/dev/null \
    || fail "unpacked kelmarind $option fails without a display"
done
version="$(dpkg-deb -f "$deb" Version)"
for tool in kelmarind kelmarind-pose kelmarind-virtual-controller kelmarind-stlgen; do
  said="$(env -u DISPLAY "$unpacked/usr/bin/$tool" --version)"
  [ "$said" = "$tool $version" ] || fail "$tool --version says '$said', the package is $version"
done
for page in kelmarind kelmarind-pose kelmarind-virtual-controller kelmarind-stlgen; do
  gzip -dc "$unpacked/usr/share/man/man1/$page.1.gz" | grep -q '^\.TH' || fail "man page $page is broken"
done
echo "package check: passed ($(wc -l <<<"$files") entries; Depends: $depends)"

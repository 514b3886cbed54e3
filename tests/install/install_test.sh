#!/usr/bin/env bash
# Stages an install with DESTDIR and checks the laid files, the desktop entry, the rendered icons,
# that the installed programs run from a read-only program folder, and that uninstall removes
# everything it installed.  Usage: install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
prefix=/usr/local
tmp=$(mktemp -d)
manifest=$build/install_manifest.txt
saved=""
[ -f "$manifest" ] && saved=$tmp/manifest.saved && cp "$manifest" "$saved"
cleanup() {
    chmod -R u+w "$tmp" 2>/dev/null || true
    rm -rf "$tmp"
    if [ -n "$saved" ]; then cp "$saved" "$manifest" 2>/dev/null || true; else rm -f "$manifest"; fi
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

stage=$tmp/stage
DESTDIR=$stage cmake --install "$build" --prefix "$prefix" >/dev/null
root=$stage$prefix
program=$root/lib/lumavid

for f in lib/lumavid/lumavid lib/lumavid/lumavid-cli lib/lumavid/Lumavid.qrv lib/lumavid/Help.html \
         lib/lumavid/Languages/En.lang share/applications/lumavid.desktop \
         share/icons/hicolor/scalable/apps/lumavid.svg; do
    [ -f "$root/$f" ] || fail "missing $f"
done
[ -d "$program/bin/Qorvdll" ] || fail "missing lib/lumavid/bin/Qorvdll"
for p in lumavid lumavid-cli; do
    [ "$(readlink "$root/bin/$p")" = "../lib/lumavid/$p" ] || fail "bin/$p is not a link into the program folder"
    [ -x "$root/bin/$p" ] || fail "bin/$p is not executable"
done
for size in 16 22 24 32 48 64 128 256; do
    png=$root/share/icons/hicolor/${size}x${size}/apps/lumavid.png
    [ -f "$png" ] || fail "missing ${size}x${size} icon"
    dims=$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); assert d[:8]==b"\x89PNG\r\n\x1a\n"; print("%dx%d" % struct.unpack(">II", d[16:24]))' "$png")
    [ "$dims" = "${size}x${size}" ] || fail "icon ${size}x${size} is $dims"
done
# Only the shipped files, never files written by runs in the build's program folder.
only_shipped() {
    local extra
    extra=$(cd "$program" && find . -type f | grep -v -x -e ./lumavid -e ./lumavid-cli \
            -e ./Lumavid.qrv -e ./Help.html -e ./Languages/En.lang || true)
    [ -z "$extra" ] || fail "unexpected files in the program folder ($1): $extra"
}
only_shipped "installed"
grep -q '^MimeType=.*video/mp4;.*audio/mpeg;' "$root/share/applications/lumavid.desktop" || fail "MIME types"
grep -q '^Exec=lumavid %F$' "$root/share/applications/lumavid.desktop" || fail "Exec line"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$root/share/applications/lumavid.desktop" || fail "desktop-file-validate"
fi

# The installed programs run from a read-only program folder; their writable files go to the
# user's configuration folder. root ignores file modes, so the run is made as an unprivileged user.
chmod -R a-w "$program"
chmod 755 "$tmp" "$stage"
home=$tmp/home
mkdir -p "$home"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    chown 65534:65534 "$home"
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
run() { env -i HOME="$home" PATH=/usr/bin:/bin QT_QPA_PLATFORM=offscreen "${as_user[@]}" "$@"; }
run "$root/bin/lumavid-cli" profiles > "$tmp/profiles" || fail "installed lumavid-cli did not run"
grep -q 'MP4/' "$tmp/profiles" || fail "installed lumavid-cli lists no profiles"
status=0
run timeout 8 "$root/bin/lumavid" >/dev/null 2>&1 || status=$?
[ "$status" -eq 124 ] || fail "installed lumavid ended with $status instead of running"
only_shipped "after running"
[ -d "$home/.config/Lumavid" ] || fail "no configuration folder was made"
chmod -R u+w "$program"

# Uninstall removes every installed file and the program folder.
DESTDIR=$stage cmake -DBINARY_DIR="$build" -P "$source/cmake/Uninstall.cmake" >/dev/null
left=$(find "$stage" -type f -o -type l)
[ -z "$left" ] || fail "left after uninstall: $left"
[ ! -e "$program" ] || fail "program folder left after uninstall"
echo "install test passed"

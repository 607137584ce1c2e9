#!/usr/bin/env bash
# The Debian package as a user meets it: made by cpack from this build, installed with apt-get
# on this machine, started from its menu entry on a private X server and session bus, and
# removed again without a file of it left behind.
#   installed_package_test.sh SOURCE_DIR BUILD_DIR
# Installing needs root (CI runs as root); elsewhere, or where a sorvella package is installed
# already (a user's own, which this must not replace), the test is skipped (exit 77).
set -euo pipefail
src=$1 build=$2
skip() { echo "SKIPPED: $*"; exit 77; }
[[ $(id -u) -eq 0 ]] || skip "installing a package needs root"
for tool in apt-get dpkg-deb cpack Xvfb xdotool gio dbus-run-session desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || { echo "missing tool: $tool"; exit 1; }
done

# One install at a time on this machine: other checkouts may run this test at the same moment.
exec 9>/tmp/sorvella-package-test.lock
flock 9
if dpkg-query -W -f='${Status}' sorvella 2>/dev/null | grep -q "install ok installed"; then
  skip "a sorvella package is installed already"
fi

work=$(mktemp -d /tmp/sorvella-package.XXXXXX)
xpid="" ; installed=0
cleanup() {
  [[ -n $xpid ]] && kill "$xpid" 2>/dev/null || true
  if [[ $installed -eq 1 ]]; then apt-get remove --purge -y -q sorvella >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAILED: $*"; exit 1; }

# --- the package --------------------------------------------------------------------------------
(cd "$build" && cpack -G DEB -B "$work/deb" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/deb/sorvella_*.deb)
dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's#^\./#/#' >"$work/contents"
for f in /usr/bin/sorvella /usr/share/applications/sorvella.desktop \
  /usr/share/metainfo/app.sorvella.Sorvella.metainfo.xml \
  /usr/share/icons/hicolor/48x48/apps/sorvella.png /usr/share/icons/hicolor/256x256/apps/sorvella.png; do
  grep -qx "$f" "$work/contents" || fail "the package lacks $f"
done
for lib in libsorvella_app.so libsorvella_platform.so libquillon.so; do
  grep -Eq "^/usr/lib/(.*/)?sorvella/$lib$" "$work/contents" || fail "the package lacks $lib"
done
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for needed in libqt6quick6 libtag1v5 libmpv2 libsqlite3-0 qml6-module-qtquick-controls zenity; do
  grep -q "\b$needed\b" <<<"$depends" || fail "the package does not depend on $needed"
done
if grep -Eq -- '-dev\b|gtest|gmock|benchmark|xvfb|xdotool|imagemagick|pulseaudio|nodejs|npm|cmake' <<<"$depends"; then
  fail "the package depends on a build or test package"
fi

# --- installed ---------------------------------------------------------------------------------
apt-get install -y -q --no-install-recommends -o DPkg::Lock::Timeout=120 "$deb" >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log"; fail "apt-get install"; }
installed=1
desktop-file-validate /usr/share/applications/sorvella.desktop || fail "desktop-file-validate"
appstreamcli validate --no-net /usr/share/metainfo/app.sorvella.Sorvella.metainfo.xml || fail "appstreamcli validate"

# Started the way a desktop's menu starts it: from its desktop entry, with no build folder in
# sight (a home of its own, no QML import path, no library path).
for d in $(seq 140 199); do [[ -e /tmp/.X11-unix/X$d ]] || break; done
Xvfb ":$d" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xpid=$!
for _ in $(seq 100); do [[ -e /tmp/.X11-unix/X$d ]] && break; sleep 0.1; done
home="$work/home"
mkdir -p "$home/run" && chmod 700 "$home/run"
cat >"$work/launch.sh" <<LAUNCH
gio launch /usr/share/applications/sorvella.desktop >"$work/program.log" 2>&1 &
for _ in \$(seq 600); do
  win=\$(xdotool search --onlyvisible --class sorvella 2>/dev/null | head -n 1)
  [[ -n \$win ]] && break
  sleep 0.1
done
[[ -n \$win ]] || { echo "no window"; exit 1; }
pid=\$(xdotool getwindowpid "\$win")
grep -Eq "/usr/lib/(.*/)?sorvella/libquillon.so" /proc/\$pid/maps || { echo "the tagging library is not the installed one"; exit 1; }
grep -Eq "/usr/lib/(.*/)?sorvella/libsorvella_app.so" /proc/\$pid/maps || { echo "the App library is not the installed one"; exit 1; }
echo "window \$win of process \$pid"
kill \$pid
for _ in \$(seq 100); do kill -0 \$pid 2>/dev/null || exit 0; sleep 0.1; done
echo "did not end"; exit 1
LAUNCH
env -i PATH=/usr/bin:/bin DISPLAY=":$d" HOME="$home" XDG_RUNTIME_DIR="$home/run" \
  XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" \
  LANG=C.UTF-8 dbus-run-session -- bash "$work/launch.sh" || { cat "$work/program.log" 2>/dev/null; fail "the installed program did not show its window"; }

# --- removed -----------------------------------------------------------------------------------
apt-get remove --purge -y -q -o DPkg::Lock::Timeout=120 sorvella >/dev/null || fail "apt-get remove"
installed=0
left=""
while read -r f; do
  [[ -z $f || $f == */ ]] && continue
  [[ -e $f || -L $f ]] && left+=" $f"
done <"$work/contents"
[[ -z $left ]] || fail "files left behind:$left"
for d in /usr/lib/sorvella /usr/lib/*/sorvella; do [[ ! -e $d ]] || fail "the library folder $d is left behind"; done
echo "PASSED"

#!/usr/bin/env bash
# The Debian package of the build folder BUILD: made with "cpack -G DEB",
# unpacked into a scratch root with dpkg -x, it holds the program folder
# under /opt/tarvolo, the menu entry and the program symbol; its first start
# as an ordinary user makes the main database in that user's data folder.
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'chmod -R u+w "$scratch" 2>/dev/null; rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB -B "$scratch/out" --config "$build/CPackConfig.cmake" >"$scratch/cpack.log" 2>&1 \
  || { cat "$scratch/cpack.log" >&2; fail "cpack"; }
deb=$(ls "$scratch"/out/*.deb)
[ "$(echo "$deb" | wc -l)" = 1 ] || fail "one package expected: $deb"
dpkg-deb -f "$deb" Package | grep -qx tarvolo || fail "package name"
dpkg-deb -f "$deb" Depends | grep -q libqt6widgets6 || fail "Depends lacks the Qt libraries: $(dpkg-deb -f "$deb" Depends)"
dpkg-deb -f "$deb" Depends | grep -q qt6-qpa-plugins || fail "Depends lacks the screen plugins"

root=$scratch/root
dpkg -x "$deb" "$root"
opt=$root/opt/tarvolo
for file in tarvolo tarvolo-initdb tarvolo-start cs1504-emu tarvolo-shopsim; do
  [ -x "$opt/$file" ] || fail "/opt/tarvolo/$file missing or not executable"
done
for file in DATA/Vorlage.mdb DATA/Vorlage.xltx help/index.htm help/Sourcecode/def/3lokal.htm; do
  [ -s "$opt/$file" ] || fail "/opt/tarvolo/$file missing"
done
[ -d "$opt/EXPORT" ] && [ -d "$opt/DATA/ports" ] || fail "EXPORT/ or DATA/ports/ missing"
[ ! -e "$opt/DATA/bin.db" ] || fail "the package must not carry a database"
[ ! -e "$opt/tarvolo-mkmdb" ] || fail "the template generators stay out"
desktop=$root/usr/share/applications/tarvolo.desktop
[ -f "$desktop" ] || fail "menu entry missing"
grep -qx 'Exec=/opt/tarvolo/tarvolo-start' "$desktop" || fail "menu entry does not start tarvolo-start"
grep -qx 'Icon=tarvolo' "$desktop" || fail "menu entry without the symbol"
[ -s "$root/usr/share/icons/hicolor/scalable/apps/tarvolo.svg" ] || fail "symbol missing"
# nothing of the package lies elsewhere
extra=$(cd "$root" && find . -type f | grep -v '^\./opt/tarvolo/' | grep -v '^\./usr/share/applications/tarvolo\.desktop$' \
  | grep -v '^\./usr/share/icons/hicolor/scalable/apps/tarvolo\.svg$' || true)
[ -z "$extra" ] || fail "unexpected files: $extra"

# The first start of a user who cannot write into /opt/tarvolo: the
# database goes to the user's data folder, once, and /opt stays untouched.
home=$scratch/home
mkdir -p "$home"
chmod -R a-w "$opt"
chmod 777 "$home"
chmod a+rx "$scratch"
run=()
if [ "$(id -u)" = 0 ]; then
  run=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
HOME=$home XDG_DATA_HOME=$home/share "${run[@]}" "$opt/tarvolo-initdb" >"$scratch/first.txt" 2>&1 \
  || { cat "$scratch/first.txt" >&2; fail "first start"; }
[ -s "$home/share/tarvolo/DATA/bin.db" ] || fail "no database in the user's data folder: $(cat "$scratch/first.txt")"
[ ! -e "$opt/DATA/bin.db" ] || fail "database written into /opt/tarvolo"
HOME=$home XDG_DATA_HOME=$home/share "${run[@]}" "$opt/tarvolo-initdb" | grep -q '^vorhanden: ' \
  || fail "the second start must keep the database"
echo "package ok: $(basename "$deb")"

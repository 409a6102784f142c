#!/usr/bin/env bash
# The Debian package of the build folder BUILD, made with "cpack -G DEB":
# lintian accepts it (a vendor package under /opt may lie there); it holds
# the stripped program folder under /opt/tarvolo without the emulator and
# the local shop, the menu entry, the symbol, copyright and changelog;
# installed with dpkg into a scratch root, root and an ordinary user both
# get their main database in their own home folder at the first start, a
# user whose home cannot be written is told why in a window, and removing
# the package leaves nothing under /opt.
set -euo pipefail
build=$1
scratch=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  chmod -R u+w "$scratch" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB -B "$scratch/out" --config "$build/CPackConfig.cmake" >"$scratch/cpack.log" 2>&1 \
  || { cat "$scratch/cpack.log" >&2; fail "cpack"; }
deb=$(ls "$scratch"/out/*.deb)
[ "$(echo "$deb" | wc -l)" = 1 ] || fail "one package expected: $deb"
dpkg-deb -f "$deb" Package | grep -qx tarvolo || fail "package name"
dpkg-deb -f "$deb" Depends | grep -q libqt6widgets6 || fail "Depends lacks the Qt libraries: $(dpkg-deb -f "$deb" Depends)"
dpkg-deb -f "$deb" Depends | grep -q qt6-qpa-plugins || fail "Depends lacks the screen plugins"

# lintian: no error, no warning; the vendor's folder under /opt is fine
command -v lintian >/dev/null || fail "lintian is missing (scripts/setup.sh --tests installs it)"
lintian --fail-on error,warning --suppress-tags dir-or-file-in-opt "$deb" >"$scratch/lintian.txt" 2>&1 \
  || { cat "$scratch/lintian.txt" >&2; fail "lintian rejects the package"; }

# installed into a scratch root by dpkg itself
root=$scratch/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
touch "$root/var/lib/dpkg/status"
dpkg=(dpkg --root="$root" --log=/dev/null --force-not-root --force-depends --force-script-chrootless)
"${dpkg[@]}" -i "$deb" >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log" >&2; fail "dpkg -i"; }
opt=$root/opt/tarvolo
for file in tarvolo tarvolo-initdb tarvolo-start; do
  [ -x "$opt/$file" ] || fail "/opt/tarvolo/$file missing or not executable"
  readelf -S "$opt/$file" | grep -q '\.debug_' && fail "/opt/tarvolo/$file carries debugging information"
done
for file in cs1504-emu tarvolo-shopsim tarvolo-mkmdb PORTABEL.txt DATA/bin.db; do
  [ ! -e "$opt/$file" ] || fail "/opt/tarvolo/$file does not belong into the package"
done
for file in DATA/Vorlage.mdb DATA/Vorlage.xltx help/index.htm help/Sourcecode/def/3lokal.htm \
  translations/qtbase_de.qm; do
  [ -s "$opt/$file" ] || fail "/opt/tarvolo/$file missing"
done
[ -d "$opt/EXPORT" ] && [ -d "$opt/DATA/ports" ] || fail "EXPORT/ or DATA/ports/ missing"
desktop=$root/usr/share/applications/tarvolo.desktop
[ -f "$desktop" ] || fail "menu entry missing"
grep -qx 'Exec=/opt/tarvolo/tarvolo-start' "$desktop" || fail "menu entry does not start tarvolo-start"
grep -qx 'Icon=tarvolo' "$desktop" || fail "menu entry without the symbol"
[ -s "$root/usr/share/icons/hicolor/scalable/apps/tarvolo.svg" ] || fail "symbol missing"
grep -q '^Copyright: ' "$root/usr/share/doc/tarvolo/copyright" || fail "copyright file missing"
zcat "$root/usr/share/doc/tarvolo/changelog.gz" | head -1 | grep -q '^tarvolo (1.0.0) ' || fail "changelog missing"
# nothing of the package lies elsewhere
extra=$(cd "$root" && find . -type f | grep -v '^\./opt/tarvolo/' | grep -v '^\./var/lib/dpkg/' \
  | grep -v -x -e './usr/share/applications/tarvolo.desktop' -e './usr/share/icons/hicolor/scalable/apps/tarvolo.svg' \
    -e './usr/share/doc/tarvolo/copyright' -e './usr/share/doc/tarvolo/changelog.gz' || true)
[ -z "$extra" ] || fail "unexpected files: $extra"

chmod a+rx "$scratch"
chmod -R a-w "$opt"
as_user=()
if [ "$(id -u)" = 0 ]; then
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
export QT_QPA_PLATFORM=offscreen
# Starts tarvolo-start from the menu as RUN... with HOME, in the
# background; its standard error goes to ERR.
start() {
  local home=$1 err=$2
  shift 2
  env -u XDG_DATA_HOME HOME="$home" "$@" "$opt/tarvolo-start" >/dev/null 2>"$err" &
  pids+=($!)
}
# Waits up to 30 s until the file $1 exists.
await() {
  local n
  for n in $(seq 300); do [ -e "$1" ] && return 0; sleep 0.1; done
  return 1
}

# Root is a user like any other: the database goes to root's home, not
# into /opt/tarvolo, though root could write there.
if [ "$(id -u)" = 0 ]; then
  chmod -R u+w "$opt"
  mkdir -p "$scratch/root-home"
  start "$scratch/root-home" "$scratch/root.txt"
  await "$scratch/root-home/.local/share/tarvolo/DATA/bin.db" \
    || fail "root: no database in root's home: $(cat "$scratch/root.txt")"
  kill "${pids[-1]}"
  wait "${pids[-1]}" 2>/dev/null || true
  [ ! -e "$opt/DATA/bin.db" ] || fail "root: database written into /opt/tarvolo"
  chmod -R a-w "$opt"
else
  echo "not root: the start as root is left out"
fi

# An ordinary user: the first start makes the database in the user's data folder.
mkdir -p "$scratch/user-home"
chmod 777 "$scratch/user-home"
start "$scratch/user-home" "$scratch/user.txt" "${as_user[@]}"
await "$scratch/user-home/.local/share/tarvolo/DATA/bin.db" \
  || fail "user: no database in the user's data folder: $(cat "$scratch/user.txt")"
kill "${pids[-1]}"
wait "${pids[-1]}" 2>/dev/null || true
[ ! -e "$opt/DATA/bin.db" ] || fail "user: database written into /opt/tarvolo"

# A user whose home folder cannot be written: the start fails with the real
# cause, shown in a window (which waits for the user) and on standard error.
mkdir -p "$scratch/locked-home"
chmod 555 "$scratch/locked-home"
start "$scratch/locked-home" "$scratch/locked.txt" "${as_user[@]}"
locked=${pids[-1]}
for n in $(seq 300); do grep -q 'keine Schreibrechte' "$scratch/locked.txt" && break; sleep 0.1; done
grep -q "keine Schreibrechte für \"$scratch/locked-home\"" "$scratch/locked.txt" \
  || fail "locked home: the cause is not named: $(cat "$scratch/locked.txt")"
sleep 0.5
kill -0 "$locked" 2>/dev/null || fail "locked home: no window waits for the user"
kill "$locked"
wait "$locked" 2>/dev/null || true

# Removing the package leaves nothing under /opt: every user's data lies in a home.
chmod -R u+w "$opt"
"${dpkg[@]}" --purge tarvolo >"$scratch/purge.log" 2>&1 || { cat "$scratch/purge.log" >&2; fail "dpkg --purge"; }
[ ! -e "$root/opt/tarvolo" ] || fail "left behind: $(cd "$root" && find opt)"
echo "package ok: $(basename "$deb")"

#!/usr/bin/env bash
# Tarvolo without a scanner and without a shop account: builds the program
# and its tools (no tests) where missing, lays a fresh demo installation
# folder demo/ beside install/, starts the local web shop with the sample catalogue of scripts/demo/shop.json and
# the scanner emulator on COM1 at the speed of a real scanner (9600 baud)
# holding the labels of scripts/demo/barcodes.txt, and starts the program on
# its main window. Closing the program stops both helpers again; every run
# starts from a new demo/ folder.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
demo=$root/demo
data=$root/scripts/demo

scripts/setup.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Tarvolo braucht einen Bildschirm (grafische Sitzung; über SSH mit ssh -X)." >&2
  exit 1
fi

# A clean start: nothing of an earlier run may still hold the folder.
rm -rf "$demo"
cmake --install build --prefix "$demo" >/dev/null
"$demo/tarvolo-initdb" >/dev/null
mkdir -p "$demo/shop"

pids=()
stop_helpers() {
  local pid
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
}
trap stop_helpers EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

# Waits up to ten seconds for a condition; false when it did not come true.
wait_for() {
  local i
  for i in $(seq 100); do
    if eval "$1"; then return 0; fi
    sleep 0.1
  done
  return 1
}

# The shop takes any free port and says which one.
"$demo/tarvolo-shopsim" --port 0 --data "$data/shop.json" --record "$demo/shop" \
  >"$demo/shop/server.txt" 2>&1 &
pids+=($!)
if ! wait_for 'grep -q "^listening on" "$demo/shop/server.txt"'; then
  cat "$demo/shop/server.txt" >&2
  echo "tarvolo-shopsim ist nicht angelaufen" >&2
  exit 1
fi
shop=$(sed -n 's/^listening on //p' "$demo/shop/server.txt")

"$demo/cs1504-emu" --link "$demo/DATA/ports/COM1" --barcodes "$data/barcodes.txt" --baud 9600 \
  >/dev/null &
pids+=($!)
if ! wait_for '[ -L "$demo/DATA/ports/COM1" ]'; then
  echo "cs1504-emu ist nicht angelaufen" >&2
  exit 1
fi

# The web shop is the local server, and this computer has its settings
# record already, as the first-run window would have stored it: scanner on
# COM1, erased after reading, article data from the shop, every export but
# the printed order ticked, no browser started after an order.
now=$(date '+%d.%m.%Y %H:%M:%S')
week=$(date -d '+7 days' '+%d.%m.%Y %H:%M:%S')
computer=$(uname -n)
sqlite3 "$demo/DATA/bin.db" <<SQL
UPDATE db20_System SET ShopApiUrl = 'http://$shop/_global/api/send.asp', ShopWebHost = 'http://$shop'
  WHERE ID = '1';
INSERT INTO db07_Einstellungen (Computername, SetupStatus, SetupDatum, Datum, SetupExport, COMport,
  ScanReadDelAfter, ScanReadCloseAfter, CheckUpdates, CheckUpdatesNext, InternetFix,
  KLogin, KTypus, KName, KNR, XML_Graphity, PRN_Drucker, PRN_Vorschau,
  TXT, XLS, MDB, PRN, XML,
  TXT_Verzeichnis, TXT_Datei, TXT_Trennzeichen, TXT_Modus, TXT_Start, TXT_StartFile, TXT_StartParam,
  XLS_Verzeichnis, XLS_Datei, XLS_Start, XLS_Print, XLS_Modus,
  MDB_Verzeichnis, MDB_Datei, MDB_Modus,
  XML_URL, XML_Parameter, XML_Browser)
VALUES ('$computer', '1', '$now', '$now', '1', '1',
  '1', '1', '1', '$week', '1',
  '-', 'F', 'Demo-Werkstatt', '-', '-', '', '0',
  '1', '1', '1', '0', '1',
  '[AppPath]EXPORT\', 'Tarvolo[Datum].txt', ';', '0', '0', 'xdg-open', '[Verzeichnis][Dateiname]',
  '[AppPath]EXPORT\', 'Tarvolo[Datum].xlsx', '1', '1', '1',
  '[AppPath]EXPORT\', 'Tarvolo[Datum].mdb', '0',
  'https://127.0.0.1', '[Login][Data]', '1');
SQL

cat <<TEXT
Tarvolo-Demo in $demo
  Webshop:  http://$shop (Anfragen: demo/shop/requests.jsonl)
  Scanner:  COM1, $(grep -vc '^#' "$data/barcodes.txt") Etiketten, 9600 Baud
Im Hauptfenster „Auslesen“ klicken, eine Position anklicken, dann „Export
durchführen“: „Bestellung prüfen“ zeigt die Zeilen, „Senden“ führt den Export
aus (Dateien in demo/EXPORT/). Das Fenster „Grundeinstellungen“ des ersten
Starts überspringt die Demo: ihre Einstellungen stehen schon in der Datenbank.
Schließen des Programms beendet alles.
TEXT

"$demo/tarvolo" &
pids+=($!)
wait "${pids[-1]}"

#!/usr/bin/env bash
# Without a screen the program stops at once with status 2 and one line,
# unless it runs a command file; `make run` then runs the batch demo.
set -uo pipefail
SRC=$1
PROG=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# The caller's make flags stay out: under `make -j4 test` the nested make
# would find the jobserver gone and warn on standard error.
ohne() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_RUNTIME_DIR \
  -u MAKEFLAGS -u GNUMAKEFLAGS -u MAKELEVEL -u MFLAGS -u MAKEOVERRIDES HOME="$tmp" \
  XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" TMPDIR="$tmp" "$@"; }
fail() { echo "FAILED: $*"; exit 1; }

ohne "$PROG" "/HOME=$tmp" >"$tmp/prog.out" 2>"$tmp/prog.err"
rc=$?
[ "$rc" -eq 2 ] || fail "the program gave status $rc"
line=$(cat "$tmp/prog.err")
case "$line" in
  "Quorva braucht eine grafische Sitzung"*"/BATCH=<Datei>"*"Quorva needs a graphical session"*) ;;
  *) fail "the program said: $line" ;;
esac
[ ! -s "$tmp/prog.out" ] || fail "the program wrote to its output"

# The demo runs twice on one home folder: its order starts afresh each time.
for run in 1 2; do
  ohne timeout 120 make -s --no-print-directory -C "$SRC" run BUILD="$(dirname "$PROG")" DEMO_HOME="$tmp/home" \
    >"$tmp/make.out" 2>"$tmp/make.err"
  rc=$?
  [ "$rc" -eq 0 ] || fail "make run (run $run) gave status $rc: $(cat "$tmp/make.err")"
  for pdf in Statistik Schnittplan Schnittliste Mengenliste; do
    grep -q "^  $tmp/home/Demo-Auftrag_$pdf.PDF$" "$tmp/make.out" || fail "run $run lists no $pdf: $(cat "$tmp/make.out")"
  done
  grep -q "^  $tmp/home/Stapel/Demo-Auftrag.KVH$" "$tmp/make.out" || fail "run $run lists no saved order"
  grep -Eq "^  [0-9.]+( [0-9:]+)?  $tmp/home/Stapel/Demo-Auftrag.KVH:   OPTIMIERUNG OK$" "$tmp/make.out" \
    || fail "run $run logged: $(cat "$tmp/make.out")"
  grep -q "Status 0" "$tmp/make.err" || fail "run $run said: $(cat "$tmp/make.err")"
  # Standard error holds the program's own last line and nothing of Qt.
  [ "$(grep -vc "Status 0" "$tmp/make.err")" -eq 0 ] || fail "run $run printed: $(cat "$tmp/make.err")"
done
grep -q "^Verbucht=J" "$tmp/home/Stapel/Demo-Auftrag.KVH" || fail "the demo order was not saved as posted"
echo "ok"

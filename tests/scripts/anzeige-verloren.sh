#!/usr/bin/env bash
# The X server goes away under a running window (here a batch run waiting
# at its "MELDUNG"): the program ends with status 1 and its own German line
# on standard error, nothing of Qt, no crash; the run's log says why it ended.
set -uo pipefail
SRC=$1
PROG=$2
tmp=$(mktemp -d)
xvfb=
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAILED: $*"; exit 1; }
command -v Xvfb >/dev/null || fail "Xvfb is not installed"

bash "$SRC/scripts/demo-home" "$tmp/home" >/dev/null || fail "no demo home"
printf 'MELDUNG=Warten\r\nMELDUNG=nie\r\n' >"$tmp/home/befehle.txt"

# Xvfb names the display it took on the descriptor it is given.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$tmp/display" 2>"$tmp/xvfb.err" &
xvfb=$!
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || fail "Xvfb did not start: $(cat "$tmp/xvfb.err")"

env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=":$(cat "$tmp/display")" HOME="$tmp" \
  XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" XDG_RUNTIME_DIR= TMPDIR="$tmp" \
  "$PROG" "/HOME=$tmp/home" /BATCH=befehle.txt >"$tmp/prog.out" 2>"$tmp/prog.err" &
prog=$!
# The run logs a command as it starts: then the message is on the screen.
for _ in $(seq 300); do
  grep -aq "MELDUNG=Warten \.\.\.$(printf '\r')\$" "$tmp/home/QUORVA.LOG" 2>/dev/null && break
  kill -0 "$prog" 2>/dev/null || break
  sleep 0.1
done
grep -aq "MELDUNG=Warten \.\.\." "$tmp/home/QUORVA.LOG" 2>/dev/null \
  || fail "the run did not reach its message: $(cat "$tmp/prog.err")"
kill "$xvfb"
wait "$xvfb" 2>/dev/null
xvfb=
wait "$prog"
rc=$?
[ "$rc" -eq 1 ] || fail "the program gave status $rc: $(cat "$tmp/prog.err")"
want="Die Verbindung zum Bildschirm (X-Server) ist abgebrochen; das Programm wird beendet. Nicht gespeicherte Änderungen des Auftrags sind verloren."
[ "$(cat "$tmp/prog.err")" = "$want" ] || fail "standard error: $(cat "$tmp/prog.err")"
[ ! -e "$tmp/config/quorva/crash.txt" ] || fail "a crash was reported: $(cat "$tmp/config/quorva/crash.txt")"
last=$(tail -n 1 "$tmp/home/QUORVA.LOG" | iconv -f WINDOWS-1252 -t UTF-8 | tr -d '\r')
case "$last" in
  [0-9][0-9].[0-9][0-9].[0-9][0-9][0-9][0-9]*"  FEHLER: $want") ;;
  *) fail "the log ends with: $last" ;;
esac
grep -aq "MELDUNG=nie" "$tmp/home/QUORVA.LOG" && fail "the run went on"
echo "ok"

#!/usr/bin/env bash
# Without a screen `make run` and the program stop at once with status 2 and
# the same one line; `make run` builds nothing first.
set -uo pipefail
SRC=$1
PROG=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
ohne() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@"; }
fail() { echo "FAILED: $*"; exit 1; }

ohne make -s --no-print-directory -C "$SRC" run BUILD="$tmp/build" >"$tmp/make.out" 2>"$tmp/make.err"
rc=$?
[ "$rc" -eq 2 ] || fail "make run gave status $rc"
[ ! -e "$tmp/build" ] || fail "make run configured or built before the check"
line=$(head -n 1 "$tmp/make.err")
case "$line" in
  "Quorva braucht eine grafische Sitzung"*"Quorva needs a graphical session"*) ;;
  *) fail "make run said: $line" ;;
esac

ohne "$PROG" "/HOME=$tmp" >"$tmp/prog.out" 2>"$tmp/prog.err"
rc=$?
[ "$rc" -eq 2 ] || fail "the program gave status $rc"
[ "$(cat "$tmp/prog.err")" = "$line" ] || fail "the program said: $(cat "$tmp/prog.err")"
[ ! -s "$tmp/prog.out" ] || fail "the program wrote to its output"
echo "ok"

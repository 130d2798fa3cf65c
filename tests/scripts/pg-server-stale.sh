#!/usr/bin/env bash
# The set-up of the run's PostgreSQL server stops a server that a crashed
# run left behind (by its recorded pid); the clean-up stops its own and
# leaves nothing behind.
set -uo pipefail
SERVER=$1
SCHEMA=$2
tmp=$(mktemp -d)
rec=$tmp/pg
cleanup() {
  "$SERVER" stop "$rec" >/dev/null 2>&1
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAILED: $*"; exit 1; }
# A stopped server may linger a moment as a zombie until it is reaped.
laeuft() {
  local st
  [ -n "$1" ] && st=$(ps -o stat= -p "$1") && [ "${st:0:1}" != Z ]
}

"$SERVER" start "$rec" "$SCHEMA" || fail "first start"
alt=$(head -n 1 "$rec/server.txt")
laeuft "$alt" || fail "no server runs after the start"
# The run crashes: no clean-up; the next run's set-up finds the record.
"$SERVER" start "$rec" "$SCHEMA" || fail "second start"
neu=$(head -n 1 "$rec/server.txt")
laeuft "$alt" && fail "the stale server $alt still runs"
laeuft "$neu" || fail "the new server does not run"
"$SERVER" stop "$rec" || fail "stop"
laeuft "$neu" && fail "the server $neu still runs after the clean-up"
[ -e "$rec" ] && fail "the clean-up left $rec"
# A clean-up without a server is no error.
"$SERVER" stop "$rec" || fail "stop without a server"
echo "ok"

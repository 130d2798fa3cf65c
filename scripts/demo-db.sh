#!/usr/bin/env bash
# Creates the demo master database (SQLite) in the demo home folder when it
# is missing. The default connection string names ZORBE.mdb there.
set -euo pipefail
HOME_DIR=${1:?home folder}
DB_DIR=$(cd "$(dirname "$0")" && pwd)/db
TARGET="$HOME_DIR/ZORBE.mdb"
[ -e "$TARGET" ] && exit 0
mkdir -p "$HOME_DIR"
TMP="$TARGET.tmp$$"
rm -f "$TMP"
if command -v sqlite3 >/dev/null 2>&1; then
  cat "$DB_DIR/schema-sqlite.sql" "$DB_DIR/demo-daten.sql" | sqlite3 -bail "$TMP"
elif command -v python3 >/dev/null 2>&1; then
  python3 - "$TMP" "$DB_DIR/schema-sqlite.sql" "$DB_DIR/demo-daten.sql" <<'PY'
import sqlite3, sys
con = sqlite3.connect(sys.argv[1])
for f in sys.argv[2:]:
    with open(f, encoding="utf-8") as src:
        con.executescript(src.read())
con.commit()
con.close()
PY
else
  echo "demo-db: neither sqlite3 nor python3 found; the demo database was not created" >&2
  exit 0
fi
mv "$TMP" "$TARGET"
echo "demo-db: created $TARGET"

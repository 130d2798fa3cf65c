#!/usr/bin/env bash
# scripts/run-benchmarks with stand-in benchmark programs: a failing one
# does not stop the others, is listed at the end and makes the status 1;
# the summary shows the figures of the others against their goals, and a
# missed goal is named and makes the status 1 as well.
set -uo pipefail
ROOT=$1
T=$(mktemp -d "${TMPDIR:-/tmp}/run-benchmarks-test.XXXXXX")
trap 'rm -rf "$T"' EXIT
mkdir -p "$T/bench"

# A stand-in writes the JSON given in its file argument.
standin() {
  local name=$1 json=$2
  cat > "$T/bench/$name" <<SCRIPT
#!/usr/bin/env bash
out=\${1#--benchmark_out=}
cat > "\$out" <<'JSON'
$json
JSON
SCRIPT
  chmod +x "$T/bench/$name"
}
standin StangenoptimierungBench '{"benchmarks": [
  {"name": "BM_Auftrag/1", "run_type": "iteration", "real_time": 4.25, "time_unit": "ms"},
  {"name": "BM_Auftrag/2", "run_type": "iteration", "real_time": 61000, "time_unit": "us"}]}'
standin PdfWriterBench '{"benchmarks": [
  {"name": "BM_TableQuorva/real_time", "real_time": 50, "cpu_time": 45, "time_unit": "ms", "pages_per_s": 4000,
   "pages_per_cpu_s": 2200},
  {"name": "BM_TableLibharu/real_time", "real_time": 100, "cpu_time": 90, "time_unit": "ms", "pages_per_s": 2000,
   "pages_per_cpu_s": 2000}]}'
standin FastStringBench '{"benchmarks": [
  {"name": "BM_FastPosNoCase/0", "real_time": 100, "time_unit": "ns"},
  {"name": "BM_FastPosNoCase/1", "real_time": 300, "time_unit": "ns"},
  {"name": "BM_QStringIndexOfNoCase/0", "real_time": 400, "time_unit": "ns"},
  {"name": "BM_QStringIndexOfNoCase/1", "real_time": 600, "time_unit": "ns"}]}'
cat > "$T/bench/DatenbankBench" <<'SCRIPT'
#!/usr/bin/env bash
echo "cannot read ../bench/../scripts/db/schema-sqlite.sql" >&2
exit 1
SCRIPT
chmod +x "$T/bench/DatenbankBench"

out=$(bash "$ROOT/scripts/run-benchmarks" "$T" 2>&1)
status=$?
fail=0
expect() {
  if ! grep -qE -- "$1" <<<"$out"; then
    echo "missing in the output: $1"
    fail=1
  fi
}
[ $status -eq 1 ] || { echo "exit status $status, 1 expected"; fail=1; }
expect '^Failed:$'
expect '^  DatenbankBench$'
expect '^== StangenoptimierungBench$'
[ -f "$T/bench-results/StangenoptimierungBench.json" ] || { echo "JSON of StangenoptimierungBench missing"; fail=1; }
# The slower order counts: 61000 us are 61 ms.
expect '^  Optimizer, slowest generated order +61 ms +< 50 ms +MISSED$'
# Paired by argument: 100/400 and 300/600; the worse is 0.5.
expect '^  Search ignoring case against QString +0.5 x +<= 1 x +met$'
expect '^  Stock lengths of a material \(SQLite\) +- +< 5 ms +not measured$'
# Pages per CPU second over all threads: 2200 against 2000.
expect '^  PDF writer, table pages, one-core CPU +1.1 x +>= 1 x +met$'
expect '^Goals missed:$'
expect '^  Optimizer, slowest generated order: 61 ms, goal < 50 ms$'
expect '^  goals missed \(listed above\)$'
if ! grep -q '^  DatenbankBench$' <<<"$out" || [ $fail -ne 0 ]; then
  echo "$out"
  exit 1
fi

# Every measured goal met and no failure: status 0, goals without figures
# only read "not measured".
rm -f "$T/bench/DatenbankBench" "$T/bench/StangenoptimierungBench"
rm -rf "$T/bench-results"
out=$(bash "$ROOT/scripts/run-benchmarks" "$T" 2>&1)
status=$?
[ $status -eq 0 ] || { echo "exit status $status, 0 expected when every goal is met"; fail=1; }
expect '^  Optimizer, slowest generated order +- +< 50 ms +not measured$'
if grep -q '^Goals missed:$' <<<"$out"; then
  echo "goals listed as missed"
  fail=1
fi
if [ $fail -eq 0 ]; then
  exit 0
fi
echo "$out"
exit 1

#!/usr/bin/env bash
# Makes the generated data files (kept between runs, named by their parameters and the
# generator's source) and runs every benchmark scenario on them; prints the Markdown tables
# that docs/performance.md publishes.
#
#   bench/run.sh [--build DIR] [--data-dir DIR] [--min-time SECONDS] [--out FILE]
#       the published run: 1,000 / 10,000 / 100,000 tenants with 100,000 visits, 10,000
#       tenants with 1,000,000 visits, and a file of about 200 MB for the backup
#   bench/run.sh --smoke --gendata EXE --bench EXE --data-dir DIR
#       CTest's bench_smoke: the smallest file, every scenario once, no figures checked
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
build="$root/build"
smoke=0
gendata=""
bench=""
datadir=""
mintime=1.0
out=""
seed=7

while (($#)); do
    case "$1" in
    --build) build="$2"; shift 2 ;;
    --smoke) smoke=1; shift ;;
    --gendata) gendata="$2"; shift 2 ;;
    --bench) bench="$2"; shift 2 ;;
    --data-dir) datadir="$2"; shift 2 ;;
    --min-time) mintime="$2"; shift 2 ;;
    --out) out="$2"; shift 2 ;;
    *) echo "run.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done

if [[ -z "$gendata" || -z "$bench" ]]; then
    cmake --build "$build" --target sk_gendata sk_bench >&2
    gendata="$build/tools/sk_gendata"
    bench="$build/bench/sk_bench"
fi
datadir="${datadir:-$build/bench-data}"
mkdir -p "$datadir"

# A changed generator makes new files; unchanged parameters reuse the old ones.
version="$(sha1sum "$root/tools/sk_gendata.cpp" | cut -c1-8)"

# Prints the path of the file for <tenants> <visits>, generating it first if needed.
datafile() {
    local file="$datadir/sk-t$1-v$2-s$seed-$version.mdb"
    if [[ ! -f "$file" || ! -f "$file.info" ]]; then
        echo "generating $1 tenants, $2 visits ..." >&2
        "$gendata" --tenants "$1" --visits "$2" --seed "$seed" --out "$file" >&2
    fi
    echo "$file"
}

export QT_QPA_PLATFORM=offscreen
if ((smoke)); then
    small="$(datafile 1000 100000)"
    exec "$bench" suite --quick --data "1k t / 100k v=$small" --backup "$small"
fi

args=(suite --min-time "$mintime"
    --data "1k t / 100k v=$(datafile 1000 100000)"
    --data "10k t / 100k v=$(datafile 10000 100000)"
    --data "100k t / 100k v=$(datafile 100000 100000)"
    --data "10k t / 1M v=$(datafile 10000 1000000)"
    --backup "$(datafile 10000 1800000)")
if [[ -n "$out" ]]; then
    args+=(--out "$out")
fi
# Timings are only comparable on a quiet machine: the load is recorded with them.
before="$(cut -d' ' -f1-3 /proc/loadavg)"
status=0
"$bench" "${args[@]}" || status=$?
conditions="Load average (1, 5, 15 min) before the run: $before; after: $(cut -d' ' -f1-3 /proc/loadavg)."
echo "$conditions"
if [[ -n "$out" ]]; then
    printf '\n%s\n' "$conditions" >>"$out"
fi
exit "$status"

#!/usr/bin/env bash
# The benchmark's operator-facing scenarios with a PostgreSQL server as the data source.
#
#   bench/server.sh [--dir DIR] [--build DIR] [--data FILE] [--desks N] [--pause MS]
#                   [--min-time SECONDS] [--out FILE] [--only SCENARIO ...] [--stop]
#
# DIR (default /tmp/sk-bench-pg) holds a private server, on a Unix socket only, kept between
# runs with the data file migrated into database sk_bench once (the migration is timed). Each
# run works on a fresh copy of it (sk_run), so that the scenarios that add rows leave the
# migrated data as it was. With --desks N, N desk processes log visitors and edit tenants in
# another copy (sk_desks) on the same server for the whole run, each waiting about MS
# milliseconds between writes as an operator does (without --pause, none). The raw SQLite
# baselines still read FILE. --stop stops the server and exits.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
build="$root/build"
dir=/tmp/sk-bench-pg
data=/work/bench-data/sk-t10000-v1000000-s7-ad556de0.mdb
desks=0
pause=0
mintime=1.0
out=""
only=()
stop=0
# Operator-facing; backups, export/import and the plate summary's first fill work on files.
scenarios=(startup browse tenant_search plate_registered visitor_search tenant_report adding
    find_vehicle statistics visitor_rules)

fail() {
    echo "server.sh: $*" >&2
    exit 1
}

while (($#)); do
    case "$1" in
    --dir) dir="$2"; shift 2 ;;
    --build) build="$2"; shift 2 ;;
    --data) data="$2"; shift 2 ;;
    --desks) desks="$2"; shift 2 ;;
    --pause) pause="$2"; shift 2 ;;
    --min-time) mintime="$2"; shift 2 ;;
    --out) out="$2"; shift 2 ;;
    --only) only+=("$2"); shift 2 ;;
    --stop) stop=1; shift ;;
    *) echo "server.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done
((${#only[@]})) && scenarios=("${only[@]}")

bin=""
for candidate in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do
    [[ -x $candidate/initdb ]] && { bin=$candidate; break; }
done
[[ -n $bin ]] || fail "PostgreSQL's server programs are not installed: run scripts/setup.sh"

# initdb refuses root: as root the cluster belongs to postgres (or nobody).
as_owner=()
owner=$(id -un)
if [[ $(id -u) -eq 0 ]]; then
    if id postgres >/dev/null 2>&1; then owner=postgres; else owner=nobody; fi
    as_owner=(runuser -u "$owner" --)
fi

mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
running() { [[ -f $dir/data/postmaster.pid ]] && "${as_owner[@]}" "$bin/pg_ctl" -D "$dir/data" status >/dev/null 2>&1; }

if ((stop)); then
    if running; then "${as_owner[@]}" "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null; fi
    exit 0
fi

if [[ ! -f $dir/data/PG_VERSION ]]; then
    rm -rf "$dir/data" "$dir/socket"
    mkdir -p "$dir/data" "$dir/socket"
    chmod 700 "$dir/data"
    if ((${#as_owner[@]})); then chown "$owner" "$dir" "$dir/data" "$dir/socket"; fi
    "${as_owner[@]}" "$bin/initdb" -D "$dir/data" -U sk_test --auth=trust --encoding=UTF8 \
        --locale=C >"$dir/initdb.log" 2>&1 || fail "initdb failed: $(tail -n 5 "$dir/initdb.log")"
    echo $((20000 + RANDOM % 40000)) >"$dir/port"
fi
port=$(<"$dir/port")
if ! running; then
    touch "$dir/server.log"
    if ((${#as_owner[@]})); then chown "$owner" "$dir/server.log"; fi
    # An office server's durability (fsync on), unlike the tests' throwaway one.
    "${as_owner[@]}" "$bin/pg_ctl" -D "$dir/data" -w -t 60 -l "$dir/server.log" \
        -o "-c listen_addresses='' -k '$dir/socket' -p $port -c max_connections=60" start \
        >/dev/null || fail "the server did not start: $(tail -n 5 "$dir/server.log")"
fi
socket=${dir//\//%2F}%2Fsocket
uri() { printf 'postgresql:///%s?host=%s&port=%s&user=sk_test' "$1" "$socket" "$port"; }
sql() { psql -X -q -v ON_ERROR_STOP=1 -h "$dir/socket" -p "$port" -U sk_test -d postgres -c "$1"; }

cmake --build "$build" --target sk_bench stallkeeper-cli sk_desk_probe >&2

# The migrated copy is reused while it comes from the same file as it is now.
stamp="$(realpath "$data") $(stat -c '%s %Y' "$data")"
if [[ ! -f $dir/migrated || $(<"$dir/migrated") != "$stamp" ]]; then
    rm -f "$dir/migrated"
    sql 'DROP DATABASE IF EXISTS sk_bench'
    sql 'CREATE DATABASE sk_bench'
    start=$EPOCHREALTIME
    "$build/stallkeeper-cli" migrate --to "$(uri sk_bench)" --data "$data" >&2
    seconds=$(awk "BEGIN { printf \"%.1f\", $EPOCHREALTIME - $start }")
    echo "$stamp" >"$dir/migrated"
    echo "MIGRATED $data in $seconds s" | tee "$dir/migration.txt"
else
    echo "reusing the migrated database ($(cat "$dir/migration.txt" 2>/dev/null))"
fi

sql 'DROP DATABASE IF EXISTS sk_run'
sql 'CREATE DATABASE sk_run TEMPLATE sk_bench'
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
}
trap cleanup EXIT
if ((desks)); then
    sql 'DROP DATABASE IF EXISTS sk_desks'
    sql 'CREATE DATABASE sk_desks TEMPLATE sk_bench'
    # The desks edit suites 1..20 and log visits to suite 1: those tenants must exist.
    psql -X -q -v ON_ERROR_STOP=1 -h "$dir/socket" -p "$port" -U sk_test -d sk_desks -c \
        "INSERT INTO \"TenantTable\" (\"TenantSuiteNo\", \"TenantLastName\", \"TenantFirstName\")
         SELECT n::text, 'Desk' || n, '0' FROM generate_series(1, 20) n"
    mkdir -p "$dir/desks"
    for ((d = 0; d < desks; d++)); do
        STALLKEEPER_SERVER=$(uri sk_desks) "$build/tests/data/sk_desk_probe" server "$d" 100000 20 "$pause" \
            >"$dir/desks/desk$d.txt" 2>&1 &
        pids+=($!)
    done
    sleep 5
    desks_began=$EPOCHREALTIME
fi

args=(suite --min-time "$mintime" --data "10k t / 1M v, server=$data")
for s in "${scenarios[@]}"; do args+=(--only "$s"); done
[[ -n $out ]] && args+=(--out "$out")
before="$(cut -d' ' -f1-3 /proc/loadavg)"
status=0
QT_QPA_PLATFORM=offscreen STALLKEEPER_SERVER=$(uri sk_run) "$build/bench/sk_bench" "${args[@]}" ||
    status=$?
if ((desks)); then
    cleanup
    pids=()
    seconds=$(awk "BEGIN { printf \"%.0f\", $EPOCHREALTIME - $desks_began + 5 }")
    echo "desks ($desks, pause ${pause} ms, ${seconds} s):" \
        "$(cat "$dir"/desks/desk*.txt | grep -c '^visit') visits and" \
        "$(cat "$dir"/desks/desk*.txt | grep -c '^saved') tenant saves acknowledged," \
        "$(cat "$dir"/desks/desk*.txt | grep -c '^refused') saves refused," \
        "$(cat "$dir"/desks/desk*.txt | grep -c '^failed') failures"
fi
echo "Load average (1, 5, 15 min) before the run: $before; after: $(cut -d' ' -f1-3 /proc/loadavg)."
sql 'DROP DATABASE IF EXISTS sk_run'
exit "$status"

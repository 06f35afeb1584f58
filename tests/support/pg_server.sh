#!/usr/bin/env bash
# The tests' own PostgreSQL server, one per test run, reachable on a Unix socket only.
#
#   pg_server.sh start DIR          a fresh cluster in DIR/data, socket in DIR/socket; the
#                                   connection URI is written to DIR/uri
#   pg_server.sh stop DIR           stops it at once (nothing in it is worth keeping)
#   pg_server.sh run DIR PROGRAM... runs PROGRAM with SK_TEST_PG_URI set to the server's URI
#
# The server's programs are looked for on PATH, then in Debian's /usr/lib/postgresql/*/bin;
# SK_PG_BIN names their folder instead.
# initdb refuses to run as root: as root the cluster belongs to the postgres user (or nobody)
# and its programs run as that user; anyone else runs them as themselves. A missing server
# is a failure, never a silent skip: the tests that need it would otherwise prove nothing.
# When that user cannot reach DIR (a build tree inside root's home), the cluster and its
# socket go to a private folder under /tmp instead, named in DIR/cluster.
set -euo pipefail

fail() {
    echo "pg_server.sh: $*" >&2
    exit 1
}

(($# >= 2)) || fail "usage: pg_server.sh start|stop|run DIR [PROGRAM...]"
action=$1
dir=$2
shift 2

server_bin() {
    local bin
    # SK_PG_BIN names the folder of the server's programs, and no other is looked for.
    if [[ -n ${SK_PG_BIN:-} ]]; then
        [[ -x $SK_PG_BIN/initdb && -x $SK_PG_BIN/pg_ctl ]] ||
            fail "PostgreSQL's server programs (initdb, pg_ctl) are not installed in $SK_PG_BIN"
        echo "$SK_PG_BIN"
        return
    fi
    if command -v initdb >/dev/null && command -v pg_ctl >/dev/null; then
        dirname "$(command -v initdb)"
        return
    fi
    for bin in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do
        if [[ -x $bin/initdb && -x $bin/pg_ctl ]]; then
            echo "$bin"
            return
        fi
    done
    fail "PostgreSQL's server programs (initdb, pg_ctl) are not installed: run scripts/setup.sh"
}

as_owner=()
owner=$(id -un)
if [[ $(id -u) -eq 0 ]]; then
    if id postgres >/dev/null 2>&1; then owner=postgres; else owner=nobody; fi
    as_owner=(runuser -u "$owner" --)
fi

# For the URI's query: everything but unreserved characters percent-encoded.
uri_encode() {
    local text=$1 out="" c i
    for ((i = 0; i < ${#text}; i++)); do
        c=${text:i:1}
        case $c in
        [A-Za-z0-9._~/-]) out+=$c ;;
        *) out+=$(printf '%%%02X' "'$c") ;;
        esac
    done
    printf '%s' "$out"
}

# The folder holding the cluster's data and socket.
cluster_of() {
    if [[ -s $dir/cluster ]]; then cat "$dir/cluster"; else echo "$dir"; fi
}

stop_server() {
    local bin cluster
    cluster=$(cluster_of)
    if [[ -f $cluster/data/postmaster.pid ]]; then
        bin=$(server_bin)
        "${as_owner[@]}" "$bin/pg_ctl" -D "$cluster/data" -m immediate -w stop >/dev/null 2>&1 ||
            true
    fi
    if [[ $cluster != "$dir" && $cluster == /tmp/sk-pg-test.* ]]; then
        rm -rf "$cluster"
    fi
    rm -f "$dir/cluster"
}

case $action in
start)
    bin=$(server_bin)
    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    stop_server # a run that was killed may have left one behind
    rm -rf "$dir/data" "$dir/socket" "$dir/uri" "$dir/server.log"
    cluster=$dir
    if ((${#as_owner[@]})) && ! "${as_owner[@]}" test -x "$dir"; then
        cluster=$(mktemp -d /tmp/sk-pg-test.XXXXXX)
        echo "$cluster" >"$dir/cluster"
    fi
    mkdir -p "$cluster/data" "$cluster/socket"
    chmod 700 "$cluster/data"
    if ((${#as_owner[@]})); then
        chown "$owner" "$cluster" "$cluster/data" "$cluster/socket"
        "${as_owner[@]}" test -w "$cluster/socket" || fail "$owner cannot write to $cluster/socket"
    fi
    # The port only names the socket; any number no socket in the folder uses yet will do.
    port=$((20000 + RANDOM % 40000))
    while [[ -e $cluster/socket/.s.PGSQL.$port ]]; do port=$((port + 1)); done
    socket="$cluster/socket/.s.PGSQL.$port"
    ((${#socket} < 108)) || fail "the socket's path is too long for a Unix socket: $socket"

    "${as_owner[@]}" "$bin/initdb" -D "$cluster/data" -U sk_test --auth=trust --encoding=UTF8 \
        --locale=C --no-sync >"$dir/initdb.log" 2>&1 ||
        fail "initdb failed: $(tail -n 5 "$dir/initdb.log")"
    # Nothing here outlives the run: durability costs only time.
    : >"$cluster/server.log"
    if ((${#as_owner[@]})); then chown "$owner" "$cluster/server.log"; fi
    "${as_owner[@]}" "$bin/pg_ctl" -D "$cluster/data" -w -t 60 -l "$cluster/server.log" \
        -o "-c listen_addresses='' -k '$cluster/socket' -p $port -c fsync=off -c full_page_writes=off -c synchronous_commit=off -c max_connections=60" \
        start >/dev/null ||
        fail "the server did not start: $(tail -n 5 "$cluster/server.log")"
    printf 'postgresql:///postgres?host=%s&port=%s&user=sk_test\n' "$(uri_encode "$cluster/socket")" \
        "$port" >"$dir/uri"
    ;;
stop)
    stop_server
    rm -f "$dir/uri"
    ;;
run)
    (($# >= 1)) || fail "run: name the program to run"
    [[ -s $dir/uri ]] || fail "no test server runs in $dir (its fixture did not start it)"
    SK_TEST_PG_URI=$(<"$dir/uri")
    export SK_TEST_PG_URI
    exec "$@"
    ;;
*)
    fail "unknown action $action"
    ;;
esac

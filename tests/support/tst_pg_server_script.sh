#!/usr/bin/env bash
# The test server's script fails loudly where it cannot serve: the tests needing the server
# must then fail, never pass without it.
set -uo pipefail
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# expect STATUS TEXT COMMAND...: the command exits with STATUS (0 or "fail") and says TEXT on
# standard error.
expect() {
    local status=$1 text=$2
    shift 2
    local rc=0
    "$@" >"$work/out" 2>"$work/err" || rc=$?
    if [[ $status == fail && $rc -eq 0 ]] || [[ $status == 0 && $rc -ne 0 ]]; then
        echo "FAIL: '$*' exited $rc, expected $status; stderr: $(cat "$work/err")"
        failures=$((failures + 1))
    elif [[ -n $text ]] && ! grep -q -- "$text" "$work/err"; then
        echo "FAIL: '$*' did not say '$text'; stderr: $(cat "$work/err")"
        failures=$((failures + 1))
    else
        echo "ok: $*"
    fi
}

expect fail "are not installed" env SK_PG_BIN="$work/no-such-folder" bash "$script" start "$work/a"
[[ ! -s $work/a/uri ]] || { echo "FAIL: a URI was written without a server"; failures=$((failures + 1)); }
expect fail "no test server runs" bash "$script" run "$work/a" true
expect fail "no test server runs" bash "$script" run "$work/never" true
expect fail "usage" bash "$script" start
expect fail "unknown action" bash "$script" restart "$work/a"
expect 0 "" bash "$script" stop "$work/never-started"

exit $((failures > 0))

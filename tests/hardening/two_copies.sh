#!/usr/bin/env bash
# Two copies of the real program started at the same instant, again and again: each time
# exactly one shows the main window and holds the single-instance marker, and the other
# shows only the refusal.
#
# Needs from CTest's environment: SK_EXECUTABLE, SK_EMPTY_DATABASE, SK_MARKER_PROBE.
source "$(dirname "$0")/../e2e/lib.sh"

ROUNDS=${SK_TWO_COPIES_ROUNDS:-50}

e2e_start_x
e2e_make_program_folder
e2e_skip_quickstart

# Both copies wait on a lock the script holds and are let go together.
gate="$E2E_TMP/gate"
: >"$gate"

# Prints "main" or "refusal" for the one visible window a process shows, "" while it shows
# none, and "several" for more than one.
outcome() {
    local ids
    ids=$(e2e_windows_of "$1" '^Stallkeeper$')
    [[ -z "$ids" ]] && return 0
    if (($(wc -l <<<"$ids") > 1)); then
        echo several
        return 0
    fi
    case $(e2e_window_type "$ids") in
    _NET_WM_WINDOW_TYPE_NORMAL) echo main ;;
    _NET_WM_WINDOW_TYPE_DIALOG) echo refusal ;;
    *) echo "other:$(e2e_window_type "$ids")" ;;
    esac
}

marker="$XDG_RUNTIME_DIR/MutexTest.frmMutex.lock"
# The marker file as /proc/locks names it: device major:minor in hex, then the inode.
marker_id() {
    local dev ino
    read -r dev ino < <(stat -c '%d %i' "$marker")
    printf '%02x:%02x:%d' $(((dev >> 8) & 0xfff)) $(((dev & 0xff) | ((dev >> 12) & 0xfff00))) "$ino"
}
started=$SECONDS
for round in $(seq 1 "$ROUNDS"); do
    exec 9>"$gate"
    flock -x 9
    pids=()
    rm -f "$E2E_TMP"/ready.*
    for copy in 1 2; do
        (
            exec 9>&-
            : >"$E2E_TMP/ready.$copy"
            flock -s "$gate" true
            exec "$E2E_PROG/Stallkeeper"
        ) >>"$E2E_TMP/program.log" 2>&1 &
        pids+=($!)
        E2E_PIDS+=($!)
    done
    # Both are at the gate (or a moment from it) before it opens.
    for i in $(seq 1 200); do
        [[ -e "$E2E_TMP/ready.1" && -e "$E2E_TMP/ready.2" ]] && break
        sleep 0.01
    done
    sleep 0.02
    flock -u 9
    exec 9>&-

    a="" b=""
    end=$((SECONDS + 30))
    while ((SECONDS < end)); do
        a=$(outcome "${pids[0]}")
        b=$(outcome "${pids[1]}")
        [[ -n "$a" && -n "$b" ]] && break
        sleep 0.05
    done
    # Held on: a late second window would show up now.
    sleep 0.1
    a=$(outcome "${pids[0]}")
    b=$(outcome "${pids[1]}")
    pair=$(printf '%s\n%s\n' "$a" "$b" | sort | tr '\n' ' ')
    [[ "$pair" == "main refusal " ]] || fail "round $round: the copies showed [$a] and [$b]"
    # A holder stays a holder: a look repeated a moment later would see the same. Repeated
    # looks only ride out a probe that could not start and a /proc/locks read that skipped
    # or doubled an entry because other processes took locks meanwhile.
    for look in 1 2 3; do
        probe=$("$SK_MARKER_PROBE" 2>"$E2E_TMP/probe.err") || true
        [[ "$probe" == AlreadyExists ]] && break
        sleep 0.1
    done
    [[ "$probe" == AlreadyExists ]] ||
        fail "round $round: the marker probe says [$probe] [$(tr '\n' '|' <"$E2E_TMP/probe.err")]; locks: $(grep -F "${marker_id:-none}" /proc/locks | tr '\n' '|')"
    [[ -n "${marker_id:-}" ]] || marker_id=$(marker_id)
    main_pid=${pids[0]}
    [[ "$a" == main ]] || main_pid=${pids[1]}
    for look in 1 2 3; do
        holders=$(awk -v id="$marker_id" '$2 == "FLOCK" && $6 == id { print $5 }' /proc/locks |
            sort -u)
        [[ "$holders" == "$main_pid" ]] && break
        sleep 0.1
    done
    [[ "$holders" == "$main_pid" ]] ||
        fail "round $round: marker $marker_id held by [$(echo $holders)], main window in $main_pid, refusal in the other of ${pids[*]}; $(grep -F "$marker_id" /proc/locks | tr '\n' '|')"

    kill -9 "${pids[@]}" 2>/dev/null || true
    wait "${pids[@]}" 2>/dev/null || true
    E2E_PIDS=()
done
e2e_log "$ROUNDS rounds in $((SECONDS - started)) s: each time one main window and one refusal"
e2e_log "PASS"

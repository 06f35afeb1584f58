#!/usr/bin/env bash
# The real program with settings it cannot use and without its help file: it starts with
# the defaults (the Getting Started notice), F1 shows nothing, and no message box appears.
#
# Needs from CTest's environment: SK_EXECUTABLE, SK_EMPTY_DATABASE.
source "$(dirname "$0")/../e2e/lib.sh"

e2e_start_x
e2e_make_program_folder
# The program looks for its help beside itself: a copy without it has none.
rm "$E2E_PROG"/Stallkeeper.{qhc,qch}

# The visible windows of a process, one "type title" line each.
windows_of() {
    local id
    for id in $(xdotool search --all --onlyvisible --pid "$1" --name '.' 2>/dev/null || true); do
        echo "$(e2e_window_type "$id") $(xdotool getwindowname "$id")"
    done | sort
}

# Starts the program (command in "$@"), expects only the notice, closes it, expects only
# the main window, presses F1 and expects still only the main window, then exits.
start_with_defaults() {
    local label=$1
    shift
    "$@" >>"$E2E_TMP/program.log" 2>&1 &
    local pid=$!
    E2E_PIDS+=("$pid")
    e2e_wait_window "$pid" '^Stallkeeper - Getting Started$' >/dev/null ||
        fail "$label: no Getting Started notice"
    sleep 0.5
    [[ $(windows_of "$pid") == "_NET_WM_WINDOW_TYPE_DIALOG Stallkeeper - Getting Started" ]] ||
        fail "$label: windows besides the notice: $(windows_of "$pid" | tr '\n' '|')"
    e2e_screenshot "$label-notice"
    e2e_key Return
    local main
    main=$(e2e_wait_window "$pid" '^Stallkeeper$') || fail "$label: no main window"
    e2e_focus "$main"
    e2e_key F1
    sleep 1.5
    [[ $(windows_of "$pid") == "_NET_WM_WINDOW_TYPE_NORMAL Stallkeeper" ]] ||
        fail "$label: after F1: $(windows_of "$pid" | tr '\n' '|')"
    e2e_screenshot "$label-after-f1"
    e2e_focus "$main"
    e2e_key ctrl+e
    e2e_wait_exit "$pid" 10 || fail "$label: Ctrl+E did not end the program"
    e2e_log "$label: defaults, silent"
}

# 1. A settings file of random bytes (fixed seed).
awk 'BEGIN { srand(7); for (i = 0; i < 4096; i++) printf "%c", int(rand() * 256) }' \
    >"$XDG_CONFIG_HOME/Stallkeeper.ini"
start_with_defaults garbage-settings "$E2E_PROG/Stallkeeper"

# 2. A settings folder the program may not write, as an ordinary user (root writes anyway).
if setpriv --reuid=nobody --regid=nogroup --clear-groups true 2>/dev/null; then
    chmod 755 "$E2E_TMP" "$E2E_PROG"
    chmod 666 "$E2E_PROG/SK.mdb"
    locked="$E2E_TMP/locked-config"
    runtime="$E2E_TMP/nobody-runtime"
    mkdir -p "$locked" "$runtime"
    chmod 555 "$locked"
    chown nobody "$runtime"
    chmod 700 "$runtime"
    start_with_defaults unwritable-settings setpriv --reuid=nobody --regid=nogroup \
        --clear-groups env HOME="$E2E_TMP" XDG_CONFIG_HOME="$locked" XDG_RUNTIME_DIR="$runtime" \
        "$E2E_PROG/Stallkeeper"
    [[ -z $(ls -A "$locked") ]] || fail "something was written into the locked settings folder"
else
    e2e_log "cannot run as nobody here: the unwritable settings folder is left to tst_settings_faults"
fi
e2e_log "PASS"

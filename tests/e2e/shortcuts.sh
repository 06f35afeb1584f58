#!/usr/bin/env bash
# Every shortcut of the main window under a real X server, where a focused text box could
# claim Ctrl+A, Ctrl+E and Ctrl+V before the window sees them: F1 opens the help, Ctrl+V
# the visitor search, Ctrl+T the tenant search, Ctrl+A Add Tenant, each again after the
# previous window has closed; Ctrl+E ends the program.
source "$(dirname "$0")/lib.sh"

e2e_start_x
e2e_make_program_folder
e2e_skip_quickstart

e2e_start_program
pid=$E2E_LAST_PID
main=$(e2e_wait_window "$pid" '^Stallkeeper$') || fail "no main window"
sleep 1

# Presses the key in the main window, waits for the window it opens, closes that with
# Alt+F4 and waits until it has gone.
opens() {
    local key=$1 title=$2 window end
    e2e_focus "$main"
    e2e_key "$key"
    window=$(e2e_wait_window "$pid" "$title" 10) || fail "$key opened no window $title"
    e2e_log "$key opened $title"
    sleep 0.5
    e2e_focus "$window"
    e2e_key alt+F4
    end=$((SECONDS + 10))
    while [[ -n "$(e2e_windows_of "$pid" "$title")" ]]; do
        ((SECONDS < end)) || fail "$title did not close"
        sleep 0.2
    done
}

for round in 1 2; do
    opens F1 '^Stallkeeper Help$'
    opens ctrl+v '^Visitor Parking Search$'
    opens ctrl+t '^Tenant Search$'
    opens ctrl+a '^Add Tenant Parking Record$'
done

e2e_focus "$main"
e2e_key ctrl+e
e2e_wait_exit "$pid" 10 || fail "Ctrl+E did not end the program"
e2e_log "PASS"

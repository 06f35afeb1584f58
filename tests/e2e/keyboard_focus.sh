#!/usr/bin/env bash
# After a dialog closes right behind its message box, the keyboard must be back in the
# window underneath, every time: twenty visitors logged in a row with the keyboard alone,
# then Add Tenant, the tenant search's no-match and a backup. The active and the focused
# window are read after each; nothing here activates a window on the program's behalf.
source "$(dirname "$0")/lib.sh"

e2e_start_x
e2e_make_program_folder
e2e_skip_quickstart

VISITORS=${E2E_VISITORS:-20}
# An operator's pace, quicker than lib.sh's.
export E2E_KEY_DELAY=40 E2E_KEY_PAUSE=0.1 E2E_TYPE_DELAY=30 E2E_TYPE_PAUSE=0.1

# The window manager may take a moment; the keyboard must land in the window within it.
expect_active() {
    local want=$1 what=$2 active focus end=$((SECONDS + 2))
    while :; do
        active=$(xdotool getactivewindow 2>/dev/null || true)
        focus=$(xdotool getwindowfocus 2>/dev/null || true)
        [[ "$active" == "$want" && "$focus" == "$want" ]] && return 0
        ((SECONDS < end)) || break
        sleep 0.1
    done
    fail "$what: active window '$(xdotool getwindowname "$active" 2>/dev/null)' ($active)," \
        "focus on '$(xdotool getwindowname "$focus" 2>/dev/null)' ($focus), not $want"
}
wait_gone() { e2e_wait_gone "$pid" "$1" || fail "window $1 stayed open"; }
# Answers the message box that must have the keyboard, with Enter.
answer_message() {
    local want=$1 box text
    box=$(e2e_wait_message_box "$pid") || fail "no message box (wanted: $want)"
    expect_active "$box" "message box '$want'"
    text=$(e2e_message_text)
    grep -qxF "$want" <<<"$text" || fail "message: $(tr '\n' '|' <<<"$text"), wanted: $want"
    e2e_key Return
}

e2e_start_program
pid=$E2E_LAST_PID
main=$(e2e_wait_window "$pid" '^Stallkeeper$') || fail "no main window"
sleep 1
e2e_focus "$main" # the only activation done for the program: its first start
expect_active "$main" "start"

start=$SECONDS
for i in $(seq 1 "$VISITORS"); do
    e2e_key alt+v d
    add=$(e2e_wait_window "$pid" '^Add Visitor Parking Record$' 5) ||
        fail "visitor $i: Alt+V, D opened nothing"
    expect_active "$add" "visitor $i: Add Visitor"
    # Date picker (three fields), time picker (two), then the suite box.
    e2e_key Tab Tab Tab Tab Tab
    e2e_type "$i"
    e2e_key Tab
    e2e_type "kb $i"
    e2e_key Tab Tab Tab Tab space # past colour, make and the ticket to Add
    answer_message "Your Record Was Successfully Added"
    wait_gone '^Add Visitor Parking Record$'
    expect_active "$main" "visitor $i: after Add Visitor closed"
done
e2e_log "$VISITORS visitors in $((SECONDS - start)) s"
stored=$(sqlite3 "$E2E_PROG/SK.mdb" "SELECT count(*), count(DISTINCT VisitorParkingVehPlateNo)
    FROM VisitorParking WHERE VisitorParkingVehPlateNo LIKE 'KB %'")
[[ "$stored" == "$VISITORS|$VISITORS" ]] || fail "stored visitors: $stored"

# Add Tenant: suite, first name, last name, then Alt+A.
e2e_key ctrl+a
tenant=$(e2e_wait_window "$pid" '^Add Tenant Parking Record$' 5) || fail "Ctrl+A opened nothing"
expect_active "$tenant" "Add Tenant"
e2e_type "k1"
e2e_key Tab Tab
e2e_type "keyes"
e2e_key alt+a
answer_message "Your Record Was Successfully Added"
wait_gone '^Add Tenant Parking Record$'
expect_active "$main" "after Add Tenant closed"

# Tenant search without a match: the browser closes unseen behind its message and the
# search stays, with the keyboard; closing it gives the keyboard back to the main window.
e2e_key ctrl+t
search=$(e2e_wait_window "$pid" '^Tenant Search$' 5) || fail "Ctrl+T opened nothing"
expect_active "$search" "Tenant Search"
e2e_type "nope"
e2e_key Tab space
answer_message "please try again"
expect_active "$search" "Tenant Search after no match"
e2e_key alt+F4
wait_gone '^Tenant Search$'
expect_active "$main" "after Tenant Search closed"

# Backup: the Save dialog, the copy's progress window, then the message.
e2e_key alt+f b
save=$(e2e_wait_window "$pid" '^Stallkeeper Backup$' 5) || fail "no Save dialog"
expect_active "$save" "Save dialog"
e2e_key Return
answer_message "Backup Completed Successfully"
expect_active "$main" "after the backup"
cmp -s "$E2E_PROG/SK.mdb" "$E2E_PROG/SK.bak" || fail "the backup differs from the data file"

e2e_key ctrl+e
e2e_wait_exit "$pid" 10 || fail "Ctrl+E did not end the program"
e2e_log "PASS"

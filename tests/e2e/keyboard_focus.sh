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

# At an operator's pace, with less waiting between keys than lib.sh's helpers.
keys() {
    xdotool key --clearmodifiers --delay 40 "$@"
    sleep 0.1
}
typed() {
    xdotool type --clearmodifiers --delay 30 "$1"
    sleep 0.1
}

message_box() {
    local w
    for w in $(e2e_windows_of "$pid" '^Stallkeeper$'); do
        [[ $(e2e_window_type "$w") == _NET_WM_WINDOW_TYPE_DIALOG ]] && echo "$w"
    done
    return 0
}
wait_message_box() {
    local end=$((SECONDS + 10)) box
    while ((SECONDS < end)); do
        box=$(message_box | tail -n1)
        [[ -n "$box" ]] && { echo "$box"; return 0; }
        sleep 0.1
    done
    return 1
}
wait_gone() {
    local name=$1 end=$((SECONDS + 10))
    while [[ -n "$(e2e_windows_of "$pid" "$name")" ]]; do
        ((SECONDS < end)) || fail "window $name stayed open"
        sleep 0.1
    done
}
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
# Answers the message box that must have the keyboard, with Enter.
answer_message() {
    local want=$1 box text
    box=$(wait_message_box) || fail "no message box (wanted: $want)"
    expect_active "$box" "message box '$want'"
    text=$(e2e_message_text)
    grep -qxF "$want" <<<"$text" || fail "message: $(tr '\n' '|' <<<"$text"), wanted: $want"
    keys Return
}

e2e_start_program
pid=$E2E_LAST_PID
main=$(e2e_wait_window "$pid" '^Stallkeeper$') || fail "no main window"
sleep 1
e2e_focus "$main" # the only activation done for the program: its first start
expect_active "$main" "start"

start=$SECONDS
for i in $(seq 1 "$VISITORS"); do
    keys alt+v d
    add=$(e2e_wait_window "$pid" '^Add Visitor Parking Record$' 5) ||
        fail "visitor $i: Alt+V, D opened nothing"
    expect_active "$add" "visitor $i: Add Visitor"
    # Date picker (three fields), time picker (two), then the suite box.
    keys Tab Tab Tab Tab Tab
    typed "$i"
    keys Tab
    typed "kb $i"
    keys Tab Tab Tab Tab space # past colour, make and the ticket to Add
    answer_message "Your Record Was Successfully Added"
    wait_gone '^Add Visitor Parking Record$'
    expect_active "$main" "visitor $i: after Add Visitor closed"
done
e2e_log "$VISITORS visitors in $((SECONDS - start)) s"
stored=$(sqlite3 "$E2E_PROG/SK.mdb" "SELECT count(*), count(DISTINCT VisitorParkingVehPlateNo)
    FROM VisitorParking WHERE VisitorParkingVehPlateNo LIKE 'KB %'")
[[ "$stored" == "$VISITORS|$VISITORS" ]] || fail "stored visitors: $stored"

# Add Tenant: suite, first name, last name, then Alt+A.
keys ctrl+a
tenant=$(e2e_wait_window "$pid" '^Add Tenant Parking Record$' 5) || fail "Ctrl+A opened nothing"
expect_active "$tenant" "Add Tenant"
typed "k1"
keys Tab Tab
typed "keyes"
keys alt+a
answer_message "Your Record Was Successfully Added"
wait_gone '^Add Tenant Parking Record$'
expect_active "$main" "after Add Tenant closed"

# Tenant search without a match: the browser closes unseen behind its message and the
# search stays, with the keyboard; closing it gives the keyboard back to the main window.
keys ctrl+t
search=$(e2e_wait_window "$pid" '^Tenant Search$' 5) || fail "Ctrl+T opened nothing"
expect_active "$search" "Tenant Search"
typed "nope"
keys Tab space
answer_message "please try again"
expect_active "$search" "Tenant Search after no match"
keys alt+F4
wait_gone '^Tenant Search$'
expect_active "$main" "after Tenant Search closed"

# Backup: the Save dialog, the copy's progress window, then the message.
keys alt+f b
save=$(e2e_wait_window "$pid" '^Stallkeeper Backup$' 5) || fail "no Save dialog"
expect_active "$save" "Save dialog"
keys Return
answer_message "Backup Completed Successfully"
expect_active "$main" "after the backup"
cmp -s "$E2E_PROG/SK.mdb" "$E2E_PROG/SK.bak" || fail "the backup differs from the data file"

keys ctrl+e
e2e_wait_exit "$pid" 10 || fail "Ctrl+E did not end the program"
e2e_log "PASS"

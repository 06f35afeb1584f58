#!/usr/bin/env bash
# The visitor screens and the reports under a real X server, driven by the keyboard: the
# dialogs' Esc and Enter rules, a logged visit found again, printing it, and the tenant
# report window beside the main window.
source "$(dirname "$0")/lib.sh"

e2e_start_x
e2e_make_program_folder
e2e_skip_quickstart

message_box() { e2e_message_boxes "$pid"; }
stored() {
    sqlite3 -separator '|' "$E2E_PROG/SK.mdb" \
        "SELECT TenantSuiteNo, VisitorParkingVehPlateNo, VisitorParkingVehColor,
                VisitorParkingVehMake, VisitorCitationIssued FROM VisitorParking"
}

e2e_start_program
pid=$E2E_LAST_PID
main=$(e2e_wait_window "$pid" '^Stallkeeper$') || fail "no main window"
sleep 1
e2e_focus "$main"

# Visitor > Add. The date picker has the focus; Tab walks its three fields and the time
# picker's two before reaching the suite box.
e2e_key alt+v d
add=$(e2e_wait_window "$pid" '^Add Visitor Parking Record$') || fail "no Add dialog"
e2e_key Tab Tab Tab Tab Tab
e2e_type "12b"
e2e_key Tab
e2e_type "abc 123"
e2e_key Escape Return
[[ -n $(e2e_windows_of "$pid" '^Add Visitor Parking Record$') ]] || fail "Esc or Enter closed Add"
[[ -z $(message_box) ]] || fail "Enter in a box pressed a button"
e2e_key Tab
e2e_type "dark blue"
e2e_key Tab
e2e_type "ford"
e2e_key Tab space Tab Return # tick the ticket, then Enter on the focused Add
box=$(message_box)
[[ -n "$box" ]] || fail "no message after Add"
e2e_focus "$box"
text=$(e2e_message_text)
grep -qx "Your Record Was Successfully Added" <<<"$text" || fail "Add said: $text"
e2e_key Return
sleep 0.5
[[ -z $(e2e_windows_of "$pid" '^Add Visitor Parking Record$') ]] || fail "Add stayed open"
[[ $(stored) == "12B|ABC 123|Dark Blue|Ford|Yes" ]] || fail "stored: $(stored)"

# Visitor > Search with Ctrl+V; Enter searches, Esc does nothing.
e2e_focus "$main"
e2e_key ctrl+v
search=$(e2e_wait_window "$pid" '^Visitor Parking Search$') || fail "Ctrl+V opened no search"
e2e_type "zzz"
e2e_key Return
box=$(message_box)
[[ -n "$box" ]] || fail "no message for a plate without visits"
e2e_focus "$box"
text=$(e2e_message_text)
grep -q "^We did not find any matching records, " <<<"$text" &&
    grep -q "^please try again" <<<"$text" || fail "no-match said: $text"
e2e_key Return
e2e_focus "$search"
e2e_key Escape
[[ -n $(e2e_windows_of "$pid" '^Visitor Parking Search$') ]] || fail "Esc closed the search"
e2e_type "abc 123" # the box's text was selected: typing replaces it
e2e_key Return
sleep 0.5
[[ -z $(message_box) ]] || fail "the logged visit was not found"
e2e_screenshot visitor-search

# Print: the search hides and the report shows; closing the report ends the search.
e2e_key alt+p
report=$(e2e_wait_window "$pid" '^Visitor Parking Report$') || fail "Print showed no report"
sleep 0.5
[[ -z $(e2e_windows_of "$pid" '^Visitor Parking Search$') ]] || fail "the search stayed visible"
e2e_screenshot visitor-report
e2e_focus "$report"
e2e_key alt+F4
sleep 0.5
[[ -z $(e2e_windows_of "$pid" '^Visitor Parking Report$') ]] || fail "the report stayed open"
[[ -z $(e2e_windows_of "$pid" '^Visitor Parking Search$') ]] || fail "the search came back"

# Tenants > Reports: a window of its own; the main window stays usable beside it.
e2e_focus "$main"
e2e_key alt+t Up Return # "Sea&rch..." and "&Reports" share their access key
tenants=$(e2e_wait_window "$pid" '^Tenant Report$') || fail "no tenant report"
[[ $(e2e_window_type "$tenants") == _NET_WM_WINDOW_TYPE_NORMAL ]] || fail "report window type"
e2e_focus "$main"
e2e_key alt+v d
add=$(e2e_wait_window "$pid" '^Add Visitor Parking Record$') || fail "main window blocked"
e2e_focus "$add"
e2e_key alt+F4
e2e_focus "$tenants"
e2e_key alt+F4
sleep 0.5
[[ -z $(e2e_windows_of "$pid" '^Tenant Report$') ]] || fail "the tenant report stayed open"

e2e_focus "$main"
e2e_key ctrl+e
e2e_wait_exit "$pid" 10 || fail "Ctrl+E did not end the program"
e2e_log "PASS"

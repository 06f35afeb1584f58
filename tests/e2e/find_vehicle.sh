#!/usr/bin/env bash
# Find Vehicle from the keyboard alone, on the real program under a real X server: a plate
# typed as misread off a ticket (I for 1, hyphen for blank) brings up the tenant's vehicle
# first, Enter opens the tenant browser at that tenant; a visitor's plate opens the visitor
# search with its visits; Esc closes the window without opening anything. The visits are
# written with the sqlite3 tool, whose inserts the file's own triggers sum up.
source "$(dirname "$0")/lib.sh"

e2e_start_x
e2e_make_program_folder
e2e_skip_quickstart

db="$E2E_PROG/SK.mdb"
# Adams sorts first and holds a plate one character away; Okafor's plate was also logged
# as a visitor, and another visitor's plate is one look-alike from it, logged earlier.
sqlite3 "$db" "
INSERT INTO TenantTable (TenantSuiteNo, TenantLastName, TenantFirstName,
                         TenantPrimaryParkStallNo, TenantPrimaryParkVehPlateNo)
VALUES ('7', 'Adams', 'Ann', 'P1', 'WR1 11N'),
       ('1204', 'Okafor', 'Grace', 'P2-118', 'WR1 11M');
INSERT INTO VisitorParking (VisitorParkingDate, VisitorParkingTime, TenantSuiteNo,
                            VisitorParkingVehPlateNo)
VALUES ('2024-12-30', '09:30:00', '1204', 'WR1-11M'),
       ('2024-06-01', '10:00:00', '301', 'WRI 11M'),
       ('2024-11-02', '08:00:00', '12', 'VIS 42'),
       ('2024-12-02', '08:00:00', '12', 'VIS 42');"
[[ $(sqlite3 "$db" "SELECT count(*) FROM VisitorPlate") == 3 ]] ||
    fail "the tool's inserts were not summed up: $(sqlite3 "$db" "SELECT * FROM VisitorPlate")"

wait_gone() { e2e_wait_gone "$pid" "$1" || fail "window $1 stayed open"; }
find_vehicle() {
    e2e_focus "$main"
    e2e_key ctrl+f
    find=$(e2e_wait_window "$pid" '^Find Vehicle$') || fail "Ctrl+F opened no Find Vehicle"
    sleep 0.5
}

e2e_start_program
pid=$E2E_LAST_PID
main=$(e2e_wait_window "$pid" '^Stallkeeper$') || fail "no main window"
sleep 1

# ---- A tenant's plate, misread: the browser opens at that tenant.
find_vehicle
e2e_type "wri-iim"
sleep 0.5
e2e_screenshot find-vehicle
e2e_key Return
e2e_wait_window "$pid" '^Tenant Parking Record$' >/dev/null || fail "Enter opened no tenant"
wait_gone '^Find Vehicle$'
e2e_expect_focused_text 1204 "the tenant found"
e2e_log "tenant opened from a look-alike plate"
e2e_key alt+c
wait_gone '^Tenant Parking Record$'

# ---- A visitor's plate, 5 typed for its S: the visitor search opens with its visits.
find_vehicle
e2e_type "vi5 42"
sleep 0.5
e2e_key Return
search=$(e2e_wait_window "$pid" '^Visitor Parking Search$') || fail "Enter opened no visitor search"
wait_gone '^Find Vehicle$'
e2e_focus "$search"
e2e_expect_focused_text "VIS 42" "the visitor search"
e2e_screenshot find-vehicle-visits
e2e_key alt+F4
wait_gone '^Visitor Parking Search$'
e2e_log "visitor search opened with the plate searched"

# ---- Esc closes without opening anything; the keyboard is back in the main window.
find_vehicle
e2e_type "zzz9"
e2e_key Escape
wait_gone '^Find Vehicle$'
sleep 0.5
[[ -z $(e2e_windows_of "$pid" '^(Tenant Parking Record|Visitor Parking Search)$') ]] ||
    fail "Esc opened something"

e2e_focus "$main"
e2e_key ctrl+e
e2e_wait_exit "$pid" 10 || fail "Ctrl+E did not end the program"
# The program stored the keys the tool's inserts left empty.
[[ $(sqlite3 "$db" "SELECT count(*) FROM VisitorPlate WHERE PlateKey IS NULL") == 0 ]] ||
    fail "keys left empty: $(sqlite3 "$db" "SELECT * FROM VisitorPlate")"
e2e_log "PASS"

#!/usr/bin/env bash
# Adding a tenant with the keyboard alone: Ctrl+A in the main window, typing and Tab
# through the boxes, Alt+A; then the stored row is read straight from the data file.
source "$(dirname "$0")/lib.sh"

e2e_start_x
e2e_make_program_folder
e2e_skip_quickstart

e2e_start_program
pid=$E2E_LAST_PID
main=$(e2e_wait_window "$pid" '^Stallkeeper$') || fail "no main window"
sleep 1
e2e_focus "$main"

e2e_key ctrl+a
dialog=$(e2e_wait_window "$pid" '^Add Tenant Parking Record$') || fail "Ctrl+A opened no Add Tenant dialog"
e2e_log "Add Tenant dialog $dialog"
# A window of its own (task bar), not a dialog transient for the main window.
[[ $(e2e_window_type "$dialog") == _NET_WM_WINDOW_TYPE_NORMAL ]] || fail "Add Tenant window type"
sleep 0.5

# The focus starts in the suite box; each Tab tidies the box it leaves.
fields=(
    "4b"          # suite number        -> 4B
    "john"        # first name          -> John
    "mcdonald"    # last name           -> Mcdonald
    "MARY ann"    # other first name    -> Mary Ann
    ""            # other last name
    "555.123.4567" # phone              -> 555-123-4567
    "x12"         # intercom code, as typed
    "p7"          # primary stall       -> P7
    "abc 123"     # primary plate       -> ABC 123
    "dark blue"   # primary colour      -> Dark Blue
    "honda"       # primary make        -> Honda
    "2001"        # primary year
    ""            # alternate stall
    "zz9"         # alternate plate     -> ZZ9
    ""            # alternate colour
    ""            # alternate make
    "abcd"        # alternate year: four characters pass
)
for text in "${fields[@]}"; do
    [[ -n "$text" ]] && e2e_type "$text"
    e2e_key Tab
done
# The comments box keeps its lines as typed; Alt+A presses Add with the focus still here.
e2e_type "first line"
e2e_key Return
e2e_type "second line"
e2e_screenshot add-tenant-typed
e2e_key alt+a

box=$(e2e_wait_window "$pid" '^Stallkeeper$' 10) || fail "no message after Add"
sleep 0.5
text=$(e2e_message_text)
e2e_log "Add says: $(echo "$text" | tr '\n' '|')"
grep -qx "Your Record Was Successfully Added" <<<"$text" || fail "success message: $text"
e2e_key Return

end=$((SECONDS + 10))
while [[ -n "$(e2e_windows_of "$pid" '^Add Tenant Parking Record$')" ]]; do
    ((SECONDS < end)) || fail "the Add Tenant dialog stayed open"
    sleep 0.2
done

row=$(sqlite3 -separator '|' "$E2E_PROG/SK.mdb" "SELECT TenantSuiteNo, TenantLastName,
    TenantFirstName, TenantOtherFirstName, TenantOtherLastName, TenantPhoneNo,
    TenantSecurityCode, replace(TenantComments, char(10), '/'), TenantPrimaryParkStallNo,
    TenantPrimaryParkVehPlateNo, TenantPrimaryParkVehColor, TenantPrimaryParkVehMake,
    TenantPrimaryParkVehYear, TenantAltParkStallNo, TenantAltParkVehPlateNo,
    TenantAltParkVehColor, TenantAltParkVehMake, TenantAltParkVehYear FROM TenantTable")
expected="4B|Mcdonald|John|Mary Ann||555-123-4567|x12|first line/second line|P7|ABC 123|Dark Blue|Honda|2001||ZZ9|||abcd"
e2e_log "stored: $row"
[[ "$row" == "$expected" ]] || fail "stored row: $row, expected $expected"
nulls=$(sqlite3 "$E2E_PROG/SK.mdb" "SELECT count(*) FROM TenantTable WHERE TenantOtherLastName IS NULL
    OR TenantAltParkStallNo IS NULL OR TenantAltParkVehColor IS NULL")
[[ "$nulls" == 0 ]] || fail "blank boxes were stored as missing values"

e2e_focus "$main"
e2e_key ctrl+e
e2e_wait_exit "$pid" 10 || fail "Ctrl+E did not end the program"
e2e_log "PASS"

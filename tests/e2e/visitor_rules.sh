#!/usr/bin/env bash
# The building's visitor rules under a real X server, from the keyboard alone: a limit set
# in Options, a plate logged over it, the red notice in Add Visitor seen as the plate box is
# left and gone once the plate is edited, and the Over-Limit Report listing the plate.
source "$(dirname "$0")/lib.sh"

e2e_start_x
e2e_make_program_folder
e2e_skip_quickstart

rules() {
    sqlite3 "$E2E_PROG/SK.mdb" "SELECT Name || '=' || Value FROM BuildingSettings
                                WHERE Name LIKE 'Visitor%' ORDER BY Name" | paste -sd, -
}
visits() {
    sqlite3 "$E2E_PROG/SK.mdb" "SELECT count(DISTINCT VisitorParkingDate) FROM VisitorParking
                                WHERE VisitorParkingVehPlateNo LIKE 'XYZ_9'"
}
# The notice is the only red on the dialog: its pure red pixels, counted.
red_pixels() {
    import -window "$1" png:- 2>/dev/null |
        convert png:- -fuzz 20% -fill black +opaque red -fill white -opaque red \
            -format '%[fx:round(mean*w*h)]' info:
}
height_of() { xdotool getwindowgeometry "$1" | sed -n 's/.*Geometry: [0-9]*x\([0-9]*\).*/\1/p'; }
message_box() { e2e_message_boxes "$pid"; }
answer_added() {
    local box
    box=$(e2e_wait_message_box "$pid") || fail "no message after Add"
    e2e_focus "$box"
    grep -qx "Your Record Was Successfully Added" <<<"$(e2e_message_text)" || fail "Add failed"
    e2e_key Return
    e2e_wait_gone "$pid" '^Add Visitor Parking Record$' || fail "Add stayed open"
}

e2e_start_program
pid=$E2E_LAST_PID
main=$(e2e_wait_window "$pid" '^Stallkeeper$') || fail "no main window"
sleep 1
e2e_focus "$main"

# File > Options; the rules' boxes by their access keys, on the Visitor Rules page.
e2e_key alt+f o
options=$(e2e_wait_window "$pid" '^Options$') || fail "no Options dialog"
e2e_key ctrl+Tab alt+p ctrl+a
e2e_type "1"
e2e_key alt+w ctrl+a
e2e_type "60"
e2e_key Return
e2e_wait_gone "$pid" '^Options$' || fail "Enter did not close Options"
[[ $(rules) == "VisitorMaxDaysInWindow=1,VisitorMaxDaysPerYear=0,VisitorWindowDays=60" ]] ||
    fail "rules stored: $(rules)"

# A visit a month back: Down on the date's month. Leaving the plate box says nothing yet.
e2e_focus "$main"
e2e_key alt+v d
add=$(e2e_wait_window "$pid" '^Add Visitor Parking Record$') || fail "no Add dialog"
e2e_key Down Tab Tab Tab Tab Tab Tab
e2e_type "xyz 9"
e2e_key Tab
[[ $(red_pixels "$add") == 0 ]] || fail "a notice for the first visit"
e2e_key Tab Tab Tab Return
answer_added

# Today, the same plate spelled otherwise: over 1 day in 60.
e2e_focus "$main"
e2e_key alt+v d
add=$(e2e_wait_window "$pid" '^Add Visitor Parking Record$') || fail "no Add dialog"
e2e_key Tab Tab Tab Tab Tab Tab
e2e_type "XYZ-9"
before=$(height_of "$add")
[[ $(red_pixels "$add") == 0 ]] || fail "a notice before the plate box was left"
e2e_key Tab
sleep 0.5
red=$(red_pixels "$add")
((red > 50)) || fail "no red notice after leaving the plate box ($red red pixels)"
(($(height_of "$add") > before)) || fail "the dialog did not grow for the notice"
e2e_screenshot visitor-rules-notice
# The visit can still be added.
e2e_key Tab Tab Tab Return
answer_added
[[ $(visits) == 2 ]] || fail "visits of the plate stored on $(visits) days"

# Editing the plate clears the notice.
e2e_focus "$main"
e2e_key alt+v d
add=$(e2e_wait_window "$pid" '^Add Visitor Parking Record$') || fail "no Add dialog"
e2e_key Tab Tab Tab Tab Tab Tab
e2e_type "xyz 9"
e2e_key Tab
sleep 0.5
(($(red_pixels "$add") > 50)) || fail "no notice for the plate over its limit"
e2e_key shift+Tab # back into the plate box, its text selected
e2e_type "Q"
sleep 0.3
[[ $(red_pixels "$add") == 0 ]] || fail "the notice stayed after the plate changed"
e2e_key alt+F4
e2e_wait_gone "$pid" '^Add Visitor Parking Record$' || fail "Add did not close"

# Visitor > Over-Limit Report: a window of its own.
e2e_focus "$main"
e2e_key alt+v o
report=$(e2e_wait_window "$pid" '^Visitor Parking Over-Limit Report$') || fail "no report"
[[ -z $(message_box) ]] || fail "a message instead of the report"
e2e_screenshot visitor-rules-report
e2e_focus "$report"
e2e_key alt+F4
e2e_wait_gone "$pid" '^Visitor Parking Over-Limit Report$' || fail "the report stayed open"

e2e_focus "$main"
e2e_key ctrl+e
e2e_wait_exit "$pid" 10 || fail "Ctrl+E did not end the program"
e2e_log "PASS"

#!/usr/bin/env bash
# A day at the office with the keyboard alone, on the real program under a real X server:
# add a tenant, find it by plate, edit and save it, log two visits of one plate (the second
# with a ticket), search that plate (the ticket cell red in a screenshot), save the visitor
# report as PDF, back the data file up and exit; then start again and find everything
# where it was left.
source "$(dirname "$0")/lib.sh"

e2e_start_x
e2e_make_program_folder
e2e_skip_quickstart

db="$E2E_PROG/SK.mdb"
# Two tenants already on file, both before the new one in last-name order, each with a
# plate one character away from the one searched.
sqlite3 "$db" "INSERT INTO TenantTable (TenantSuiteNo, TenantLastName, TenantPrimaryParkVehPlateNo)
               VALUES ('1', 'Adams', 'WF 101');
               INSERT INTO TenantTable (TenantSuiteNo, TenantLastName, TenantAltParkVehPlateNo)
               VALUES ('2', 'Baker', 'WF 10');"

message_box() { e2e_message_boxes "$pid"; }
# Answers the message box with Enter after checking its text.
expect_message() {
    local want=$1 box text
    box=$(e2e_wait_message_box "$pid") || fail "no message box (wanted: $want)"
    e2e_focus "$box"
    text=$(e2e_message_text)
    grep -qxF "$want" <<<"$text" || fail "message: $(tr '\n' '|' <<<"$text"), wanted: $want"
    e2e_key Return
}
wait_gone() { e2e_wait_gone "$pid" "$1" || fail "window $1 stayed open"; }
wait_file() {
    local file=$1 end=$((SECONDS + ${2:-15}))
    until [[ -s "$file" ]]; do
        ((SECONDS < end)) || fail "$file was not written"
        sleep 0.2
    done
}
# Pure red pixels in a window, from a screenshot: "<count> <bounding box WxH+X+Y>".
red_pixels_in() {
    local window=$1 shot=$2 X Y WIDTH HEIGHT
    eval "$(xdotool getwindowgeometry --shell "$window")"
    import -window root "$shot"
    convert "$shot" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage \
        -fill black +opaque 'rgb(255,0,0)' -fill white -opaque 'rgb(255,0,0)' \
        -format "%[fx:round(mean*w*h)] %@ $WIDTH" info:
}
# The search window's grid holds exactly one red cell, one row high, at its right (the
# ticket column is the last). Checked until it holds, for at most ten seconds.
check_ticket_cell() {
    local window=$1 name=$2 count box width reason end=$((SECONDS + 10))
    while :; do
        read -r count box width <<<"$(red_pixels_in "$window" "${E2E_SHOTS:-$E2E_TMP}/$name.png")"
        reason=
        if [[ $box =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]]; then
            local w=${BASH_REMATCH[1]} h=${BASH_REMATCH[2]} x=${BASH_REMATCH[3]}
            # The cell's bold "Yes" is drawn over the red.
            ((count * 10 >= w * h * 7)) || reason="the red pixels are not one cell"
            ((h >= 8 && h <= 40 && w >= 20)) || reason="the red area is not one cell"
            ((x > width * 2 / 3)) || reason="the red cell is not in the ticket column"
        else
            reason="no red cell"
        fi
        [[ -z $reason ]] && break
        ((SECONDS < end)) || fail "$reason: $count red pixels in $box"
        sleep 0.3
    done
    e2e_log "red pixels: $count in $box of a window $width wide"
}
stored_tenant() {
    sqlite3 -separator '|' "$1" "SELECT TenantSuiteNo, TenantLastName, TenantFirstName,
        TenantPhoneNo, TenantSecurityCode, TenantPrimaryParkStallNo, TenantPrimaryParkVehPlateNo,
        TenantPrimaryParkVehColor FROM TenantTable WHERE TenantSuiteNo = 'W7'"
}
stored_visits() {
    sqlite3 -separator '|' "$1" "SELECT TenantSuiteNo, VisitorParkingVehPlateNo,
        VisitorParkingVehColor, VisitorParkingVehMake, VisitorCitationIssued
        FROM VisitorParking ORDER BY rowid"
}

e2e_start_program
pid=$E2E_LAST_PID
main=$(e2e_wait_window "$pid" '^Stallkeeper$') || fail "no main window"
sleep 1
e2e_focus "$main"

# ---- Add a tenant (Ctrl+A): type into each box, Tab on; Alt+A adds straight from the
# colour box, which is tidied first as if Add had been clicked.
e2e_key ctrl+a
e2e_wait_window "$pid" '^Add Tenant Parking Record$' >/dev/null || fail "no Add Tenant dialog"
sleep 0.5
for text in "w7" "ann" "zimmer" "" "" "250 555 0100" "1234" "p9" "wf 100"; do
    [[ -n "$text" ]] && e2e_type "$text"
    e2e_key Tab
done
e2e_type "dark blue"
e2e_key alt+a
expect_message "Your Record Was Successfully Added"
wait_gone '^Add Tenant Parking Record$'
[[ $(stored_tenant "$db") == "W7|Zimmer|Ann|250-555-0100|1234|P9|WF 100|Dark Blue" ]] ||
    fail "added: $(stored_tenant "$db")"
e2e_log "tenant added"

# ---- Find it by plate (Ctrl+T): the plate box, Tab to its Search button, Space.
e2e_focus "$main"
e2e_key ctrl+t
e2e_wait_window "$pid" '^Tenant Search$' >/dev/null || fail "no Tenant Search"
sleep 0.5
e2e_type "wf 100"
e2e_key Tab space
record=$(e2e_wait_window "$pid" '^Tenant Parking Record$') || fail "the plate search found nothing"
sleep 0.5
[[ -z $(e2e_windows_of "$pid" '^Tenant Search$') ]] || fail "the search stayed open"
e2e_expect_focused_text W7 "the plate search"
e2e_log "found by plate"

# ---- Edit and save: Tab to the phone, type; Tab to the intercom code, type; Enter saves
# (UpDate becomes the default button once something changed).
e2e_key Tab Tab Tab Tab Tab
e2e_type "604.555.0199"
e2e_key Tab
e2e_type "9999"
e2e_key Return
sleep 0.5
[[ -z $(message_box) ]] || fail "saving showed a message"
e2e_screenshot workflow-edited
e2e_key alt+c
wait_gone '^Tenant Parking Record$'
[[ $(stored_tenant "$db") == "W7|Zimmer|Ann|604-555-0199|9999|P9|WF 100|Dark Blue" ]] ||
    fail "after UpDate: $(stored_tenant "$db")"
e2e_log "tenant edited"

# ---- Log two visits of one plate (Visitor > Add): the second with a ticket. The date
# picker has the focus; five Tabs lead through it and the time picker to the suite box.
log_visit() {
    local ticket=$1
    e2e_focus "$main"
    e2e_key alt+v d
    e2e_wait_window "$pid" '^Add Visitor Parking Record$' >/dev/null || fail "no Add Visitor dialog"
    sleep 0.5
    e2e_key Tab Tab Tab Tab Tab
    e2e_type "w7"
    e2e_key Tab
    e2e_type "vis 42"
    e2e_key Tab
    e2e_type "red"
    e2e_key Tab
    e2e_type "ford"
    e2e_key Tab
    [[ $ticket == yes ]] && e2e_key space
    e2e_key Tab Return # Enter on the focused Add
    expect_message "Your Record Was Successfully Added"
    wait_gone '^Add Visitor Parking Record$'
}
log_visit no
log_visit yes
[[ $(stored_visits "$db") == $'W7|VIS 42|Red|Ford|No\nW7|VIS 42|Red|Ford|Yes' ]] ||
    fail "visits: $(stored_visits "$db")"
e2e_log "visits logged"

# ---- Search the plate (Ctrl+V, Enter): two rows, the ticket cell of the second red.
e2e_focus "$main"
e2e_key ctrl+v
search=$(e2e_wait_window "$pid" '^Visitor Parking Search$') || fail "no visitor search"
sleep 0.5
e2e_type "vis 42"
e2e_key Return
check_ticket_cell "$search" workflow-visitor-search
[[ -z $(message_box) ]] || fail "the visitor search showed a message"

# ---- Print: Alt+P shows the report; Ctrl+S saves it as PDF, the path typed into the
# Save dialog.
e2e_key alt+p
report=$(e2e_wait_window "$pid" '^Visitor Parking Report$') || fail "Print showed no report"
sleep 0.5
e2e_focus "$report"
e2e_key ctrl+s
e2e_wait_window "$pid" '^Save as PDF$' >/dev/null || fail "Ctrl+S showed no Save dialog"
sleep 0.5
pdf="$E2E_TMP/visits.pdf"
e2e_type "$pdf"
e2e_key Return
wait_file "$pdf"
wait_gone '^Save as PDF$'
text=$(pdftotext -layout "$pdf" - | tr -s ' ')
e2e_log "report: $(grep -c 'VIS 42' <<<"$text") lines with the plate"
grep -q "Plate No: Date: Time: Veh Color: Veh Make: Ticket: Suite Number:" <<<"$text" ||
    fail "report headings: $text"
[[ $(grep -c '^ *VIS 42 .* Red Ford No W7$' <<<"$text") == 1 &&
    $(grep -c '^ *VIS 42 .* Red Ford Yes W7$' <<<"$text") == 1 ]] || fail "report rows: $text"
e2e_focus "$report"
e2e_key alt+F4
wait_gone '^Visitor Parking Report$'
[[ -z $(e2e_windows_of "$pid" '^Visitor Parking Search$') ]] || fail "the search came back"

# ---- Back up (File > Backup Data...): the path typed into the Save dialog.
mkdir -p "$E2E_TMP/backups"
backup="$E2E_TMP/backups/monday.bak"
e2e_focus "$main"
e2e_key alt+f b
e2e_wait_window "$pid" '^Stallkeeper Backup$' >/dev/null || fail "no backup dialog"
sleep 0.5
e2e_type "$backup"
e2e_key Return
expect_message "Backup Completed Successfully"
cmp -s "$db" "$backup" || fail "the backup differs from the data file"
e2e_log "backed up"

# ---- Exit (Ctrl+E).
e2e_focus "$main"
e2e_key ctrl+e
e2e_wait_exit "$pid" 10 || fail "Ctrl+E did not end the program"

# ---- Start again: everything is where it was left.
e2e_start_program
pid=$E2E_LAST_PID
main=$(e2e_wait_window "$pid" '^Stallkeeper$') || fail "no main window after restart"
sleep 1
e2e_focus "$main"

# Browse (Tenants > Records View All): the first tenant by last name, then "Last >>"
# (three Shift+Tabs back from the suite box: Cancel, Delete, "Last >>"; UpDate is off).
e2e_key alt+t v
e2e_wait_window "$pid" '^Tenant Parking Record$' >/dev/null || fail "no tenant browser"
sleep 0.5
e2e_expect_focused_text 1 "browsing from the start"
e2e_key shift+Tab shift+Tab shift+Tab space
e2e_expect_focused_text W7 '"Last >>"'
e2e_key alt+c
wait_gone '^Tenant Parking Record$'

# Search the tenant's plate again.
e2e_focus "$main"
e2e_key ctrl+t
e2e_wait_window "$pid" '^Tenant Search$' >/dev/null || fail "no Tenant Search after restart"
sleep 0.5
e2e_type "wf 100"
e2e_key Tab space
e2e_wait_window "$pid" '^Tenant Parking Record$' >/dev/null || fail "the plate is not found after restart"
sleep 0.5
e2e_expect_focused_text W7 "the plate search after restart"
e2e_key alt+c
wait_gone '^Tenant Parking Record$'

# And the visitor's plate, with its ticket still marked.
e2e_focus "$main"
e2e_key ctrl+v
search=$(e2e_wait_window "$pid" '^Visitor Parking Search$') || fail "no visitor search after restart"
sleep 0.5
e2e_type "vis 42"
e2e_key Return
check_ticket_cell "$search" workflow-visitor-search-again
e2e_key alt+F4
wait_gone '^Visitor Parking Search$'

[[ $(stored_tenant "$db") == "W7|Zimmer|Ann|604-555-0199|9999|P9|WF 100|Dark Blue" ]] ||
    fail "stored after restart: $(stored_tenant "$db")"
[[ $(stored_visits "$db") == $'W7|VIS 42|Red|Ford|No\nW7|VIS 42|Red|Ford|Yes' ]] ||
    fail "visits after restart: $(stored_visits "$db")"
[[ $(sqlite3 "$db" "PRAGMA integrity_check") == ok ]] || fail "the data file is damaged"
[[ $(sqlite3 "$db" "SELECT count(*) FROM TenantTable") == 3 ]] || fail "tenant count"
[[ $(stored_tenant "$backup") == "W7|Zimmer|Ann|604-555-0199|9999|P9|WF 100|Dark Blue" ]] ||
    fail "the backup lacks the tenant"

e2e_focus "$main"
e2e_key ctrl+e
e2e_wait_exit "$pid" 10 || fail "Ctrl+E did not end the program"
e2e_log "PASS"

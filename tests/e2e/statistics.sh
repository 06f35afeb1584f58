#!/usr/bin/env bash
# Visitor Statistics from the keyboard alone, on the real program under a real X server: a
# year of visits written with the sqlite3 tool, the window opened from the Visitor menu, the
# figures read off its table, Tab through the period, the table and Save, the page saved as
# a picture through the file chooser, and Esc closing it. The window's picture is kept.
source "$(dirname "$0")/lib.sh"

e2e_start_x
e2e_make_program_folder
e2e_skip_quickstart

db="$E2E_PROG/SK.mdb"
# 1,500 visits over the twelve months up to today, busier in the evening, a few suites and
# plates visited far more than others, one visit in nine ticketed; a limit of three days a
# week, so that the plates over it are counted too.
sqlite3 "$db" "
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1499)
INSERT INTO VisitorParking (VisitorParkingDate, VisitorParkingTime, TenantSuiteNo,
                            VisitorParkingVehPlateNo, VisitorCitationIssued)
SELECT date('now', '-' || ((i * 37 + i / 5) % 365) || ' days'),
       printf('%02d:%02d:00', CASE WHEN i % 3 = 0 THEN 17 + i % 4 WHEN i % 7 = 0 THEN i % 6
                                   ELSE 7 + (i * i) % 14 END,
              (i * 11) % 60),
       printf('%d', 100 + ((i % 97) * (i % 89)) % 37),
       CASE WHEN i % 13 = 0 THEN lower(printf('KPL %03d', (i % 11) * (i % 7) % 53))
            ELSE printf('KPL %03d', (i % 11) * (i % 7) % 53) END,
       CASE WHEN i % 9 = 0 THEN 'Yes' ELSE 'No' END
FROM n;
INSERT INTO BuildingSettings VALUES ('VisitorMaxDaysInWindow', '3'), ('VisitorWindowDays', '7');"
visits=$(sqlite3 "$db" "SELECT count(*) FROM VisitorParking WHERE VisitorParkingDate
                        BETWEEN date('now', '-1 year', '+1 day') AND date('now')")
tickets=$(sqlite3 "$db" "SELECT count(*) FROM VisitorParking WHERE VisitorCitationIssued = 'Yes'")

e2e_start_program
pid=$E2E_LAST_PID
main=$(e2e_wait_window "$pid" '^Stallkeeper$') || fail "no main window"
sleep 1

e2e_focus "$main"
e2e_key alt+v t
stats=$(e2e_wait_window "$pid" '^Visitor Statistics$') || fail "Visitor, Statistics opened nothing"
sleep 1
xdotool windowsize --sync "$stats" 1240 760 || true
sleep 1
e2e_screenshot statistics-screen
if [[ -n "${E2E_SHOTS:-}" ]]; then
    import -window "$stats" "$E2E_SHOTS/statistics.png" 2>/dev/null || true
fi

# The focus starts in From; Tab goes to To, then into the table, whose first row is Visits.
e2e_key Tab Tab
e2e_key ctrl+c
got=$(xclip -selection clipboard -o 2>/dev/null || true)
# Ctrl+C copies the row, measure and value; the value has its thousands separated.
[[ "${got//,/}" == "Visits"$'\t'"$visits" ]] || fail "the first row is '$got', not $visits visits"
e2e_key Down Down ctrl+c
got=$(xclip -selection clipboard -o 2>/dev/null || true)
[[ "${got//,/}" == "Tickets issued"$'\t'"$tickets" ]] ||
    fail "the third row is '$got', not $tickets tickets"
e2e_log "table: $visits visits, $tickets tickets"

# Tab from the table to Save, which opens the file chooser; a name typed there is saved.
e2e_key Tab Return
chooser=$(e2e_wait_window "$pid" '^Save Visitor Statistics$') || fail "Save opened no chooser"
e2e_type "$E2E_TMP/page.png"
e2e_key Return
e2e_wait_gone "$pid" '^Save Visitor Statistics$' || fail "the chooser stayed open"
for _ in $(seq 1 50); do [[ -s "$E2E_TMP/page.png" ]] && break; sleep 0.1; done
[[ $(head -c 4 "$E2E_TMP/page.png" | tail -c 3) == PNG ]] || fail "no picture saved"
e2e_log "page saved as a picture"

# Alt+S again, a name ending in .pdf: the page as a document, its table's text in it.
e2e_focus "$stats"
e2e_key alt+s
e2e_wait_window "$pid" '^Save Visitor Statistics$' >/dev/null || fail "Alt+S opened no chooser"
e2e_type "$E2E_TMP/page.pdf"
e2e_key Return
e2e_wait_gone "$pid" '^Save Visitor Statistics$' || fail "the chooser stayed open"
for _ in $(seq 1 50); do [[ -s "$E2E_TMP/page.pdf" ]] && break; sleep 0.1; done
text=$(pdftotext "$E2E_TMP/page.pdf" - 2>/dev/null || true)
[[ "$text" == *"Busiest hour"* && "$text" == *"Visits per month"* ]] ||
    fail "the document lacks the table or the charts: $text"
if [[ -n "${E2E_SHOTS:-}" ]]; then cp "$E2E_TMP/page.pdf" "$E2E_SHOTS/statistics.pdf"; fi
e2e_log "page saved as a document"

e2e_focus "$stats"
e2e_key Escape
e2e_wait_gone "$pid" '^Visitor Statistics$' || fail "Esc did not close the window"
e2e_log "ok"

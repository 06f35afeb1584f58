#!/usr/bin/env bash
# Options' Data source page under a real X server, from the keyboard alone: the server
# chosen and its parts typed by their access keys, the question for a server that cannot be
# reached answered, the choice stored for the operator without a password, then the file
# chosen again.
source "$(dirname "$0")/lib.sh"

e2e_start_x
e2e_make_program_folder
e2e_skip_quickstart
unset STALLKEEPER_SERVER || true

settings() { grep -A6 '^\[Data%20Source\]' "$XDG_CONFIG_HOME/Stallkeeper.ini" 2>/dev/null || true; }

e2e_start_program
pid=$E2E_LAST_PID
main=$(e2e_wait_window "$pid" '^Stallkeeper$') || fail "no main window"
sleep 1
e2e_focus "$main"

# File > Options, the third page; the server by Alt+S, its boxes by Alt+H, Alt+B, Alt+U.
e2e_key alt+f o
e2e_wait_window "$pid" '^Options$' >/dev/null || fail "no Options dialog"
# A button's access key clicks it animated, a moment later: the boxes are enabled by then.
e2e_key ctrl+Tab ctrl+Tab alt+s
e2e_key alt+h
e2e_type "/nonexistent/sk"
e2e_key alt+b
e2e_type "tower"
e2e_key alt+u
e2e_type "desk"
e2e_screenshot "data-source-page"
e2e_key Return
box=$(e2e_wait_message_box "$pid") || fail "no question about the unreachable server"
e2e_focus "$box"
text=$(e2e_message_text)
grep -q "Could not locate the database" <<<"$text" || fail "asked: $text"
e2e_key alt+y
e2e_wait_gone "$pid" '^Options$' || fail "Yes did not close Options"
stored=$(settings)
grep -qx 'Source=Server' <<<"$stored" || fail "stored: $stored"
grep -qx 'Host=/nonexistent/sk' <<<"$stored" || fail "stored: $stored"
grep -qx 'Database=tower' <<<"$stored" || fail "stored: $stored"
grep -qx 'User=desk' <<<"$stored" || fail "stored: $stored"
grep -qi 'password' "$XDG_CONFIG_HOME/Stallkeeper.ini" && fail "a password key was stored"

# Opened again it shows the server; Alt+T goes back to this computer's file.
e2e_focus "$main"
e2e_key alt+f o
e2e_wait_window "$pid" '^Options$' >/dev/null || fail "no Options dialog"
e2e_key ctrl+Tab ctrl+Tab alt+t
e2e_key Return
e2e_wait_gone "$pid" '^Options$' || fail "Enter did not close Options"
stored=$(settings)
grep -qx 'Source=File' <<<"$stored" || fail "stored: $stored"
grep -qx 'Host=/nonexistent/sk' <<<"$stored" || fail "the address was lost: $stored"

e2e_log "PASS"

#!/usr/bin/env bash
# The real program under a real X server: the main window, the second-copy refusal,
# Ctrl+E, and a clean restart.
source "$(dirname "$0")/lib.sh"

e2e_start_x
e2e_make_program_folder
e2e_skip_quickstart

e2e_start_program
first=$E2E_LAST_PID
main=$(e2e_wait_window "$first" '^Stallkeeper$') || fail "no main window"
[[ $(e2e_window_type "$main") == _NET_WM_WINDOW_TYPE_NORMAL ]] || fail "main window type"
e2e_log "main window $main"
sleep 1
e2e_screenshot main-window

# A second copy: the refusal, and no main window of its own.
e2e_start_program
second=$E2E_LAST_PID
box=$(e2e_wait_window "$second" '^Stallkeeper$') || fail "second copy showed nothing"
[[ $(e2e_window_type "$box") == _NET_WM_WINDOW_TYPE_DIALOG ]] || fail "second copy opened a main window"
e2e_focus "$box"
text=$(e2e_message_text)
e2e_log "second copy says: $(echo "$text" | tr '\n' '|')"
grep -qx "Stallkeeper is already running." <<<"$text" || fail "refusal text: $text"
[[ $(sed -n 2p <<<"$text") == Stallkeeper ]] || fail "refusal title: $text"
e2e_key Return
e2e_wait_exit "$second" 10 || fail "second copy did not end"
for w in $(xdotool search --all --pid "$second" 2>/dev/null || true); do
    [[ $(e2e_window_type "$w") == _NET_WM_WINDOW_TYPE_NORMAL ]] && fail "second copy had a main window"
done
kill -0 "$first" || fail "first copy was disturbed"

# Ctrl+E ends the first copy.
e2e_focus "$main"
e2e_key ctrl+e
e2e_wait_exit "$first" 10 || fail "Ctrl+E did not end the program"

# A new copy starts normally once the first has gone; its close box ends it too.
e2e_start_program
third=$E2E_LAST_PID
main=$(e2e_wait_window "$third" '^Stallkeeper$') || fail "no main window after restart"
[[ $(e2e_window_type "$main") == _NET_WM_WINDOW_TYPE_NORMAL ]] || fail "restart showed a refusal"
e2e_focus "$main"
e2e_key alt+F4
e2e_wait_exit "$third" 10 || fail "the close box did not end the program"
e2e_log "PASS"

#!/usr/bin/env bash
# An installed copy works wherever its folder is moved: this build is installed into a
# prefix, the prefix is moved, and the moved program, started from there, opens its help
# on F1 and ends on Ctrl+E.
#
# Needs from CTest's environment: SK_CMAKE_COMMAND, SK_BINARY_DIR, SK_INSTALL_APPDIR.
source "$(dirname "$0")/lib.sh"

"$SK_CMAKE_COMMAND" --install "$SK_BINARY_DIR" --prefix "$E2E_TMP/installed" \
    >"$E2E_TMP/install.log" 2>&1 || fail "install failed: $(tail -n 5 "$E2E_TMP/install.log")"
mv "$E2E_TMP/installed" "$E2E_TMP/moved"
program="$E2E_TMP/moved/$SK_INSTALL_APPDIR/Stallkeeper"
[[ -x "$program" && -f "$(dirname "$program")/Stallkeeper.qhc" ]] ||
    fail "the moved install has no program or no help: $(ls -R "$E2E_TMP/moved" | tr '\n' ' ')"
e2e_log "installed, then moved to $E2E_TMP/moved"

e2e_start_x
export XDG_CONFIG_HOME="$E2E_TMP/config"
export XDG_RUNTIME_DIR="$E2E_TMP/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
e2e_skip_quickstart

"$program" >>"$E2E_TMP/program.log" 2>&1 &
pid=$!
E2E_PIDS+=("$pid")
main=$(e2e_wait_window "$pid" '^Stallkeeper$') || fail "the moved program showed no main window"
sleep 1
e2e_focus "$main"
e2e_key F1
e2e_wait_window "$pid" '^Stallkeeper Help$' 15 >/dev/null || fail "F1 opened no help window"
# The help opened is the moved copy's: the help builds its search index beside the
# collection it opened.
index="$(dirname "$program")/.Stallkeeper"
for _ in $(seq 1 50); do
    [[ -d "$index" ]] && break
    sleep 0.2
done
[[ -d "$index" ]] || fail "F1 opened a help other than the moved copy's"
e2e_log "F1 opened the moved copy's help"
e2e_screenshot relocated-install-help

e2e_focus "$main"
e2e_key ctrl+e
e2e_wait_exit "$pid" 10 || fail "Ctrl+E did not end the program"
e2e_log "PASS"

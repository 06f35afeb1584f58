# Shared helpers for end-to-end tests: a private X server with a small window manager, a
# private program folder holding a copy of the real executable and the delivered data file,
# private settings, and keyboard/window helpers around xdotool.
#
# Needs from CTest's environment: SK_EXECUTABLE, SK_EMPTY_DATABASE.

set -euo pipefail

E2E_TMP=$(mktemp -d /tmp/sk-e2e.XXXXXX)
E2E_PIDS=()
XVFB_PID=
WM_PID=

e2e_log() { echo "[e2e $(date +%H:%M:%S)] $*"; }
fail() {
    e2e_log "FAIL: $*"
    e2e_screenshot "failure" || true
    exit 1
}

e2e_cleanup() {
    local pid
    for pid in "${E2E_PIDS[@]:-}"; do
        [[ -n "$pid" ]] && kill -9 "$pid" 2>/dev/null || true
    done
    [[ -n "$WM_PID" ]] && kill "$WM_PID" 2>/dev/null || true
    [[ -n "$XVFB_PID" ]] && kill "$XVFB_PID" 2>/dev/null || true
    wait 2>/dev/null || true
    if [[ "${E2E_KEEP:-0}" != 1 ]]; then rm -rf "$E2E_TMP"; fi
}
trap e2e_cleanup EXIT

# Starts Xvfb on a free display and openbox with a focus policy that gives new windows
# the keyboard, as a desktop does.
e2e_start_x() {
    local fdfile="$E2E_TMP/display"
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$fdfile" >"$E2E_TMP/xvfb.log" 2>&1 &
    XVFB_PID=$!
    local i
    for i in $(seq 1 100); do
        [[ -s "$fdfile" ]] && break
        sleep 0.1
    done
    [[ -s "$fdfile" ]] || fail "Xvfb did not start"
    export DISPLAY=":$(head -n1 "$fdfile")"
    mkdir -p "$E2E_TMP/openbox"
    cat >"$E2E_TMP/openbox/rc.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <keyboard>
    <keybind key="A-F4"><action name="Close"/></keybind>
  </keyboard>
</openbox_config>
XML
    openbox --config-file "$E2E_TMP/openbox/rc.xml" >"$E2E_TMP/openbox.log" 2>&1 &
    WM_PID=$!
    sleep 0.5
    export QT_QPA_PLATFORM=xcb
    unset QT_QPA_PLATFORMTHEME || true
}

# A program folder of its own: a copy of the executable, the help beside it and the empty
# data file.
e2e_make_program_folder() {
    E2E_PROG="$E2E_TMP/prog"
    mkdir -p "$E2E_PROG"
    cp "$SK_EXECUTABLE" "$E2E_PROG/Stallkeeper"
    cp "$(dirname "$SK_EXECUTABLE")"/Stallkeeper.{qhc,qch} "$E2E_PROG/"
    cp "$SK_EMPTY_DATABASE" "$E2E_PROG/SK.mdb"
    export XDG_CONFIG_HOME="$E2E_TMP/config"
    export XDG_RUNTIME_DIR="$E2E_TMP/runtime"
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
}

# Turns the Getting Started notice off for the private settings.
e2e_skip_quickstart() {
    printf '[Options]\nShow%%20Tips%%20at%%20Startup=0\n' >"$XDG_CONFIG_HOME/Stallkeeper.ini"
}

# Starts the program in the background; the PID is left in E2E_LAST_PID.
e2e_start_program() {
    "$E2E_PROG/Stallkeeper" >>"$E2E_TMP/program.log" 2>&1 &
    E2E_LAST_PID=$!
    E2E_PIDS+=("$E2E_LAST_PID")
}

# Prints the ids of the visible windows of a process whose title matches the regex.
e2e_windows_of() {
    local pid=$1 name=$2
    xdotool search --all --onlyvisible --pid "$pid" --name "$name" 2>/dev/null || true
}

# Waits until a process shows a window whose title matches; prints its id.
e2e_wait_window() {
    local pid=$1 name=$2 timeout=${3:-20}
    local end=$((SECONDS + timeout)) ids
    while ((SECONDS < end)); do
        ids=$(e2e_windows_of "$pid" "$name")
        if [[ -n "$ids" ]]; then
            echo "$ids" | tail -n1
            return 0
        fi
        sleep 0.2
    done
    return 1
}

# The window type (_NET_WM_WINDOW_TYPE), e.g. _NET_WM_WINDOW_TYPE_NORMAL or _DIALOG.
e2e_window_type() {
    xprop -id "$1" _NET_WM_WINDOW_TYPE 2>/dev/null | sed -n 's/.*= \([A-Z_]*\).*/\1/p'
}

e2e_wait_exit() {
    local pid=$1 timeout=${2:-10}
    local end=$((SECONDS + timeout))
    while ((SECONDS < end)); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.1
    done
    return 1
}

e2e_focus() {
    xdotool windowactivate --sync "$1" >/dev/null 2>&1 || xdotool windowfocus --sync "$1"
    sleep 0.2
}

# The pace: E2E_KEY_DELAY / E2E_TYPE_DELAY milliseconds between keys, E2E_KEY_PAUSE /
# E2E_TYPE_PAUSE seconds after each call.
e2e_key() {
    xdotool key --clearmodifiers --delay "${E2E_KEY_DELAY:-60}" "$@"
    sleep "${E2E_KEY_PAUSE:-0.3}"
}

e2e_type() {
    xdotool type --clearmodifiers --delay "${E2E_TYPE_DELAY:-40}" "$1"
    sleep "${E2E_TYPE_PAUSE:-0.2}"
}

# Message boxes are dialogs titled like the main window: the ids of a process's boxes.
e2e_message_boxes() {
    local pid=$1 w
    for w in $(e2e_windows_of "$pid" '^Stallkeeper$'); do
        [[ $(e2e_window_type "$w") == _NET_WM_WINDOW_TYPE_DIALOG ]] && echo "$w"
    done
    return 0
}

# Waits until a process shows a message box; prints its id.
e2e_wait_message_box() {
    local pid=$1 timeout=${2:-10}
    local end=$((SECONDS + timeout)) box
    while ((SECONDS < end)); do
        box=$(e2e_message_boxes "$pid" | tail -n1)
        [[ -n "$box" ]] && { echo "$box"; return 0; }
        sleep 0.1
    done
    return 1
}

# Waits until no window of a process has a title that matches.
e2e_wait_gone() {
    local pid=$1 name=$2 timeout=${3:-10}
    local end=$((SECONDS + timeout))
    while [[ -n "$(e2e_windows_of "$pid" "$name")" ]]; do
        ((SECONDS < end)) || return 1
        sleep 0.1
    done
}

# Copies the text of the focused message box (Ctrl+C on a message box copies its title
# and text) and prints it.
e2e_message_text() {
    e2e_key ctrl+c
    xclip -selection clipboard -o 2>/dev/null || true
}

# The text of the focused one-line box: select all and copy (a focused box claims Ctrl+A).
e2e_focused_box_text() {
    printf '' | xclip -selection clipboard
    e2e_key ctrl+a ctrl+c
    xclip -selection clipboard -o 2>/dev/null || true
}

# Waits (at most five seconds) until the focused box holds the text; fails saying `what`.
e2e_expect_focused_text() {
    local want=$1 what=$2 got end=$((SECONDS + 5))
    while :; do
        got=$(e2e_focused_box_text)
        [[ "$got" == "$want" ]] && return 0
        ((SECONDS < end)) || fail "$what: the box holds '$got', not '$want'"
        sleep 0.3
    done
}

e2e_screenshot() {
    local name=$1
    local out="${E2E_SHOTS:-$E2E_TMP}/$name.png"
    import -window root "$out" 2>/dev/null && e2e_log "screenshot $out"
}

#!/usr/bin/env bash
# Three sessions of the real program under a real window manager (openbox on a virtual
# screen): each start must put the window's frame where the last session left it, with
# the title bar on screen, and the user's resize and move must be what the next start
# shows. The first start, without a saved place, must show its title bar too.
#
# usage: window_place.sh VEVEZ_BINARY
# Ends with 77 (skipped) when the virtual screen or the window manager is not installed.
set -euo pipefail

for tool in xvfb-run openbox xdotool wmctrl xwininfo xprop; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipped: $tool is not installed"
        exit 77
    fi
done

# The window's frame as "x y" (client position less the frame the manager drew).
frame_of() {
    local id=$1 cx cy left top
    cx=$(xwininfo -id "$id" | awk '/Absolute upper-left X/ {print $4}')
    cy=$(xwininfo -id "$id" | awk '/Absolute upper-left Y/ {print $4}')
    read -r left _ top _ < <(xprop -id "$id" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
    echo "$((cx - left)) $((cy - top))"
}

saved() {
    tr -d '\r' <"$work/home/VEVEZ.INI" | awk -F= -v key="$1" 'tolower($0) ~ /^\[mainsize\]/ {in_section=1; next}
        /^\[/ {in_section=0} in_section && $1 == key {print $2}'
}

# Waits until the main window is mapped and the manager has framed it; prints its id.
wait_window() {
    local id=""
    for _ in $(seq 1 300); do
        id=$(xdotool search --onlyvisible --name '^Vevez$' 2>/dev/null | head -1 || true)
        if [ -n "$id" ] && xprop -id "$id" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '='; then
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# Waits until "what" returns the expected text.
wait_for() {
    local expected=$1
    shift
    for _ in $(seq 1 100); do
        [ "$("$@")" = "$expected" ] && return 0
        sleep 0.1
    done
    return 1
}

fail() {
    echo "FAIL: $*" >&2
    [ -f "$work/out.log" ] && cat "$work/out.log" >&2
    [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null
    exit 1
}

inner() {
    openbox >/dev/null 2>&1 &
    wm=$!
    trap 'kill $wm 2>/dev/null || true' EXIT
    sleep 1

    mkdir -p "$work/home" "$work/fotos"
    printf '[StartUp]\nTips=OFF\n[Path]\nBaseDir=%s\n' "$work/fotos" >"$work/home/VEVEZ.INI"

    expected=""
    for cycle in 1 2 3; do
        VEVEZ_TEST_AUTO_CONFIRM=yes "$vevez" --home "$work/home" >"$work/out.log" 2>&1 &
        pid=$!
        id=$(wait_window) || fail "cycle $cycle: no window titled Vevez"
        # The manager places and frames the window; under load that can take a while, so
        # a window expected somewhere is given up to ten seconds to get there.
        sleep 1
        [ -z "$expected" ] || wait_for "$expected" frame_of "$id" || true
        read -r fx fy < <(frame_of "$id")
        echo "cycle $cycle: frame at $fx,$fy"
        [ "$fx" -ge 0 ] && [ "$fy" -ge 0 ] || fail "cycle $cycle: title bar off screen at $fx,$fy"
        if [ -n "$expected" ] && [ "$fx $fy" != "$expected" ]; then
            fail "cycle $cycle: frame at $fx,$fy, the last session left it at $expected"
        fi

        # The user moves the window and then resizes it (a resize is what is remembered).
        nx=$((40 + cycle * 70))
        ny=$((30 + cycle * 45))
        width=$((900 + cycle * 20))
        xdotool windowmove "$id" "$nx" "$ny"
        wait_for "$nx $ny" frame_of "$id" || true
        xdotool windowsize "$id" "$width" 700
        wait_for "$width" saved width || fail "cycle $cycle: the resize was not saved"
        read -r fx fy < <(frame_of "$id")
        [ "$(saved left) $(saved top)" = "$fx $fy" ] ||
            fail "cycle $cycle: saved $(saved left),$(saved top) while the frame is at $fx,$fy"
        expected="$fx $fy"

        wmctrl -i -c "$id"
        status=0
        wait "$pid" || status=$?
        [ "$status" -eq 0 ] || fail "cycle $cycle: vevez ended with status $status"
    done
    echo "ok: three sessions kept the window at its place"
}

if [ "${1:-}" = "--inner" ]; then
    vevez="$2" work="$3"
    inner
    exit $?
fi

vevez="$(realpath "$1")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
xvfb-run -a -s "-screen 0 1280x1024x24" "$(realpath "$0")" --inner "$vevez" "$work"

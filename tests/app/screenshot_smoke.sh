#!/usr/bin/env bash
# Starts the real program on a virtual screen with a fresh home folder, checks that the
# window titled "Vevez" appears, takes a screenshot that must not be blank, and lets the
# window close through its exit question (answered Yes). The program must end with 0.
#
# usage: screenshot_smoke.sh VEVEZ_BINARY [SCREENSHOT.png]
set -euo pipefail

inner() {
    VEVEZ_TEST_AUTO_CONFIRM=yes "$vevez" --home "$work/home" --quit-after-ms=8000 \
        >"$work/out.log" 2>&1 &
    pid=$!

    found=""
    for _ in $(seq 1 60); do
        if xwininfo -root -tree 2>/dev/null | grep -q '"Vevez"'; then
            found=yes
            break
        fi
        sleep 0.1
    done
    if [ -z "$found" ]; then
        echo "no window titled Vevez appeared" >&2
        kill "$pid" 2>/dev/null || true
        cat "$work/out.log" >&2
        return 1
    fi

    # Let the first show and the deferred start finish before looking.
    sleep 2.5
    import -window root "$shot"
    colours=$(identify -format '%k' "$shot")
    if [ "$colours" -lt 16 ]; then
        echo "screenshot looks blank ($colours colours)" >&2
        kill "$pid" 2>/dev/null || true
        return 1
    fi

    status=0
    wait "$pid" || status=$?
    if [ "$status" -ne 0 ]; then
        echo "vevez ended with status $status" >&2
        cat "$work/out.log" >&2
        return 1
    fi
    if [ ! -f "$work/home/VEVEZ.INI" ]; then
        echo "the first start made no settings file" >&2
        return 1
    fi
    echo "ok: window shown, $colours colours, clean exit"
}
# Second stage: runs on the virtual screen that the first stage started.
if [ "${1:-}" = "--inner" ]; then
    vevez="$2" work="$3" shot="$4"
    inner
    exit $?
fi

vevez="$(realpath "$1")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
shot="${2:-$work/shot.png}"
xvfb-run -a -s "-screen 0 1280x1024x24" "$(realpath "$0")" --inner "$vevez" "$work" "$shot"

#!/bin/sh
# Runs a test program in a D-Bus session of its own with a keyring daemon of its own,
# unlocked, so the secrets a test stores never reach the user's keyring.
# Usage: with_keyring.sh PROGRAM [ARGS...]
set -u
if ! command -v dbus-run-session >/dev/null || ! command -v gnome-keyring-daemon >/dev/null; then
    echo "with_keyring: dbus-run-session and gnome-keyring-daemon are needed" >&2
    exit 1
fi
exec dbus-run-session -- sh -c '
    scratch=$(mktemp -d)
    export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/run" XDG_DATA_HOME="$scratch/home/.local/share"
    mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
    printf "vevez-test" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
    "$@"
    rc=$?
    rm -rf "$scratch"
    exit $rc
' with_keyring "$@"

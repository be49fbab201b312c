#!/usr/bin/env bash
# Starts the standalone program under the current X display, waits until its window exists and
# closes it the way a user's interrupt would; the program must then exit cleanly.
set -u
program=$1
title="Orvanel Transcription Plugin"

if [ -z "${DISPLAY:-}" ]; then
    echo "no DISPLAY: run under Xvfb" >&2
    exit 1
fi

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

HOME=$home XDG_CONFIG_HOME=$home/.config "$program" >"$home/out.log" 2>&1 &
pid=$!

found=0
for _ in $(seq 1 300); do
    if xwininfo -root -tree 2>/dev/null | grep -q "\"$title\""; then
        found=1
        break
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done

if [ "$found" != 1 ]; then
    echo "the window never appeared" >&2
    cat "$home/out.log" >&2
    kill -9 "$pid" 2>/dev/null
    exit 1
fi

kill -INT "$pid"

for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done

if kill -0 "$pid" 2>/dev/null; then
    echo "the program did not quit" >&2
    kill -9 "$pid"
    exit 1
fi

wait "$pid"
status=$?
if [ "$status" != 0 ]; then
    echo "the program exited with status $status" >&2
    cat "$home/out.log" >&2
    exit 1
fi

echo "standalone window opened and closed cleanly"

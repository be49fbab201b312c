#!/usr/bin/env bash
# A new user's road through the real standalone program, driven only by X events (xdotool)
# against the fake-hub program: sign in with the demo account, choose a file through the browse
# path, start the job and reach the result; checked by the log's lines.
#   standalone-journey.sh <standalone program> <fake-hub program>
set -u
program=$1
fakehub=$2
title="Orvanel Transcription Plugin"

if [ -z "${DISPLAY:-}" ]; then
    echo "no DISPLAY: run under Xvfb" >&2
    exit 1
fi

home=$(mktemp -d)
app=
hub=
cleanup() {
    [ -n "$app" ] && kill -9 "$app" 2>/dev/null
    [ -n "$hub" ] && kill "$hub" 2>/dev/null
    rm -rf "$home"
}
trap cleanup EXIT
export HOME=$home XDG_CONFIG_HOME=$home/.config

fail() {
    echo "standalone journey: $1" >&2
    echo "--- log" >&2
    cat "$home/.config/Orvanel/logs/orvanel.log" >&2 2>/dev/null
    echo "--- program" >&2
    tail -20 "$home/app.log" >&2
    exit 1
}

# Waits up to about ten seconds for a line in the program's log.
wait_for_log() {
    for _ in $(seq 1 100); do
        grep -q -- "$1" "$home/.config/Orvanel/logs/orvanel.log" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

"$fakehub" --ready-file "$home/hub-ready" >"$home/hub.log" 2>&1 &
hub=$!
for _ in $(seq 1 100); do
    [ -s "$home/hub-ready" ] && break
    sleep 0.1
done
[ -s "$home/hub-ready" ] || fail "the stand-in service did not start"
export QX_HUB_URL=$(head -n1 "$home/hub-ready")

# The tour and the rights confirmation have their own tests; this road starts after them.
mkdir -p "$home/.config/Quorvex"
printf '{"onboardingSeen": true, "termsAccepted": true}\n' >"$home/.config/Quorvex/config.json"

# A second of a quiet tone, as the file the user picks.
song="$home/Morning take.wav"
python3 - "$song" <<'EOF'
import math, struct, sys, wave
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(1); w.setsampwidth(2); w.setframerate(44100)
    w.writeframes(b"".join(struct.pack("<h", int(3000 * math.sin(i * 0.06))) for i in range(44100)))
EOF

"$program" >"$home/app.log" 2>&1 &
app=$!

window=
for _ in $(seq 1 300); do
    window=$(xdotool search --name "^$title\$" 2>/dev/null | head -n1)
    [ -n "$window" ] && break
    kill -0 "$app" 2>/dev/null || fail "the program ended"
    sleep 0.1
done
[ -n "$window" ] || fail "the window never appeared"
sleep 1

# The editor lies inside the window's 4-px border, under its 26-px title bar and the 30-px
# "input is muted" strip; every point below is in the editor's own 560 × 540 layout.
eval "$(xdotool getwindowgeometry --shell "$window")"
origin_x=$((X + 4))
origin_y=$((Y + 4 + 26 + 30))

click() {
    xdotool mousemove $((origin_x + $1)) $((origin_y + $2)) click 1
    sleep 0.3
}

# Sign in with e-mail and password.
click 280 298
xdotool type --delay 20 "demo@orvanel.example"
click 280 344
xdotool type --delay 20 "demo-password"
click 280 396
wait_for_log "auth: login ok" || fail "never signed in"
wait_for_log "GET /api/user-find-one" || fail "the signed-in window never asked for the account"
sleep 0.5

# The drop zone opens the file chooser (JUCE's own dialog here: no desktop chooser is
# installed); its file name field takes the whole path. Keys go to the window under the pointer.
click 280 319
chooser=
for _ in $(seq 1 50); do
    chooser=$(xdotool search --name "Choose an audio or video file" 2>/dev/null | head -n1)
    [ -n "$chooser" ] && break
    sleep 0.1
done
[ -n "$chooser" ] || fail "the file chooser never opened"
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$chooser")"
# The file name field runs along the bottom of the browser, above the Open and Cancel row.
xdotool mousemove $((X + WIDTH / 2 + 30)) $((Y + HEIGHT - 65)) click 1
sleep 0.3
xdotool key ctrl+a
xdotool type --delay 10 "$song"
# The first Return moves the browser to the file's folder and selects it, the second opens it.
xdotool key Return
sleep 0.5
xdotool key Return
wait_for_log "input: dropped" || fail "the chosen file never became the input"
sleep 1

# The band needs no mode step: Transcribe in the footer starts the job.
click 280 503
wait_for_log "session: start" || fail "the job never started"
wait_for_log "session: done" || fail "the job never finished"

kill -INT "$app"
for _ in $(seq 1 100); do
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$app" 2>/dev/null; then
    fail "the program did not quit"
fi
app=
exit 0

#!/usr/bin/env bash
# A new user's first run of the real standalone program, driven only by X events (xdotool, whose
# pointer and keys go in through XTest) against the fake-hub program, on an X display of its own:
# sign in with the demo account, choose a file through the browse path (JUCE's own file dialog:
# no desktop chooser is installed), start the job, confirm the rights on the terms gate, and reach
# the result. Checked by the log's session lines, the window's size in physical pixels and a
# screenshot in the output folder. Every wait polls a condition, with a bound.
#
#   standalone-first-run.sh <standalone program> <fake-hub program> <output folder> [scale[-xft]]
#
# Run it under tools/with-test-services, which gives it a display, a D-Bus session and a keyring
# of its own.
#
# With scale 2 the display is a high-density desktop's, as GNOME publishes it: Xft.dpi 192 in the
# X resources and Gdk/WindowScalingFactor 2 through an XSETTINGS manager (xsettingsd), which is
# what JUCE 7 reads on Linux. With 2-xft only the font resolution says so (Xft.dpi 192, as other
# desktops set it), which JUCE 7 ignores and the program reads itself. Either way the window must
# open at twice its size with the user's clicks landing at twice the editor's coordinates, and
# its size limits hold in logical pixels.
set -u
program=$1
fakehub=$2
output=$3
mode=${4:-1}
scale=${mode%-xft}
title="Orvanel Transcription Plugin"
editor_w=560
editor_h=540

home=$(mktemp -d)
pids=()
app=
cleanup() {
    [ -n "$app" ] && kill -9 "$app" 2>/dev/null
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
    rm -rf "$home"
}
trap cleanup EXIT
# Settings and the log follow XDG_CONFIG_HOME, here deliberately not ~/.config.
export HOME=$home XDG_CONFIG_HOME=$home/xdg-config TMPDIR=$home
log=$XDG_CONFIG_HOME/Orvanel/logs/orvanel.log

fail() {
    echo "standalone first run ($mode): $1" >&2
    echo "--- log" >&2
    cat "$log" >&2 2>/dev/null
    echo "--- program" >&2
    tail -20 "$home/app.log" >&2 2>/dev/null
    [ -n "${DISPLAY:-}" ] && import -window root "$output/standalone-first-run-failed-$mode.png" 2>/dev/null
    exit 1
}

# Polls a command every 50 ms, for at most the given seconds.
wait_until() {
    local seconds=$1
    shift
    local tries=$((seconds * 20))
    for _ in $(seq 1 "$tries"); do
        "$@" && return 0
        sleep 0.05
    done
    return 1
}
log_has() { grep -q -- "$1" "$log" 2>/dev/null; }
find_window() { xdotool search --name "$1" 2>/dev/null | head -n1; }
window_gone() { [ -z "$(find_window "$1")" ]; }

mkdir -p "$output"

[ -n "${DISPLAY:-}" ] || fail "no DISPLAY: run under tools/with-test-services"

# A desktop's settings: an XSETTINGS manager (xsettingsd) publishes the window scaling factor,
# the X resources hold Xft.dpi, and the root window the usable area a window manager would
# publish, which JUCE needs before it reads the scale. The manager starts first: it keeps a
# connection open, so the server does not reset (and forget the root's properties) when the
# short-lived tools below disconnect.
printf 'Xft/DPI %d\n' $((96 * scale * 1024)) >"$home/xsettingsd.conf"
[ "$mode" = "$scale" ] && printf 'Gdk/WindowScalingFactor %d\n' "$scale" >>"$home/xsettingsd.conf"
xsettingsd -c "$home/xsettingsd.conf" >"$home/xsettingsd.log" 2>&1 &
pids+=($!)
wait_until 10 grep -q "Took ownership" "$home/xsettingsd.log" || fail "xsettingsd did not start"
echo "Xft.dpi: $((96 * scale))" | xrdb -merge
eval "$(xdotool getdisplaygeometry --shell 2>/dev/null || echo WIDTH=2560 HEIGHT=1600)"
xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "0, 0, $WIDTH, $HEIGHT"

"$fakehub" --ready-file "$home/hub-ready" --transcribe-ms 300 >"$home/hub.log" 2>&1 &
pids+=($!)
wait_until 10 test -s "$home/hub-ready" || fail "the stand-in service did not start"
export QX_HUB_URL=$(head -n1 "$home/hub-ready")

# The tour has its own tests; this road starts after it, with the rights not yet confirmed.
mkdir -p "$XDG_CONFIG_HOME/Quorvex"
printf '{"onboardingSeen": true}\n' >"$XDG_CONFIG_HOME/Quorvex/config.json"

# A few seconds of a tone, as the file the user picks.
song="$home/Morning take.wav"
python3 - "$song" <<'EOF'
import math, struct, sys, wave
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(1); w.setsampwidth(2); w.setframerate(44100)
    w.writeframes(b"".join(struct.pack("<h", int(3000 * math.sin(i * 0.06))) for i in range(3 * 44100)))
EOF

"$program" >"$home/app.log" 2>&1 &
app=$!

main_window_shown() { test -n "$(find_window "^$title\$")"; }
wait_until 15 main_window_shown || fail "the window never appeared"
window=$(find_window "^$title\$")
# The editor has finished its construction once it asked for the app version.
wait_until 10 log_has "api: version check" || fail "the editor never opened"

# The window: a 4-px border and a 26-px title bar around the editor, all in logical pixels; the
# display scale multiplies everything. No "input is muted" strip: no input is used for a file.
geometry() { eval "$(xdotool getwindowgeometry --shell "$window")"; }
expected_w=$(( (editor_w + 8) * scale ))
expected_h=$(( (editor_h + 34) * scale ))
opening_size() { geometry; [ "$WIDTH" = "$expected_w" ] && [ "$HEIGHT" = "$expected_h" ]; }
wait_until 5 opening_size || fail "the window is ${WIDTH}x${HEIGHT} physical pixels, not ${expected_w}x${expected_h}"
origin_x=$((X + 4 * scale))
origin_y=$((Y + 30 * scale))

# A click at a point of the editor's own 560 × 540 layout.
click() {
    xdotool mousemove $((origin_x + $1 * scale)) $((origin_y + $2 * scale)) click 1
}

# The keyring is read off the message thread: until it answers, a one-colour cover takes the
# clicks. The form is there once the e-mail field's fill differs from the background above it.
pixel() { convert "$home/form.png" -format "%[pixel:p{$(((4 + $1) * scale)),$(((30 + $2) * scale))}]" info: 2>/dev/null; }
form_shown() { import -window "$window" "$home/form.png" 2>/dev/null && [ "$(pixel 120 298)" != "$(pixel 120 270)" ]; }
wait_until 10 form_shown || fail "the sign-in form never showed"

# Sign in with e-mail and password; keys go to the window under the pointer.
click 280 298
xdotool type --delay 10 "demo@orvanel.example"
click 280 344
xdotool type --delay 10 "demo-password"
click 280 396
wait_until 10 log_has "auth: login ok" || fail "never signed in"
wait_until 10 log_has "GET /api/user-find-one" || fail "the signed-in window never asked for the account"

# The capture is what uses the input, which the wrapper keeps muted: its 30-px strip "Audio input
# is muted to avoid feedback loop" shows while the capture is the source, and only then.
click 278 108
strip_shown() { geometry; [ "$WIDTH" = "$expected_w" ] && [ "$HEIGHT" = $((expected_h + 30 * scale)) ]; }
wait_until 5 strip_shown || fail "with the capture chosen, the window is ${WIDTH}x${HEIGHT}, without the input strip"
xdotool mousemove $((origin_x + 108 * scale)) $((origin_y + (108 + 30) * scale)) click 1
wait_until 5 opening_size || fail "back on the file, the window is ${WIDTH}x${HEIGHT}: the input strip stayed"

# The drop zone opens the file chooser; its file name field takes the whole path.
chooser_title="Choose an audio or video file"
chooser_shown() { test -n "$(find_window "$chooser_title")"; }
click 280 319
wait_until 5 chooser_shown || fail "the file chooser never opened"
chooser=$(find_window "$chooser_title")
wait_until 5 bash -c "xwininfo -id $chooser | grep -q IsViewable" || fail "the file chooser never showed"
# Once it has painted and settled, it takes the pointer and keys.
settled() { import -window "$1" "$home/b.png" 2>/dev/null && [ -f "$home/a.png" ] \
                && [ "$(compare -metric AE "$home/a.png" "$home/b.png" null: 2>&1)" = 0 ]; }
rm -f "$home/a.png"
for _ in $(seq 1 20); do
    settled "$chooser" && break
    mv "$home/b.png" "$home/a.png" 2>/dev/null
    sleep 0.1
done
eval "$(xdotool getwindowgeometry --shell "$chooser")"
# The file name field runs along the bottom of the browser, above the Open and Cancel row. The
# full path's Return moves the browser to the file's folder and selects the file, leaving its
# name in the field; the next Return opens it. Typed again while the chooser stays open, in
# case keys arrived before the field had the focus.
for _ in $(seq 1 3); do
    window_gone "$chooser_title" && break
    xdotool mousemove $((X + WIDTH / 2 + 30 * scale)) $((Y + HEIGHT - 65 * scale)) click 1
    xdotool key ctrl+a
    xdotool type --delay 5 "$song"
    xdotool key Return
    wait_until 1 window_gone "$chooser_title" && break
    xdotool key Return
    wait_until 2 window_gone "$chooser_title"
done
window_gone "$chooser_title" || fail "the file chooser never closed"
wait_until 10 log_has "input: dropped" || fail "the chosen file never became the input"

# Transcribe in the footer; the rights are confirmed on the first job: tick, then Agree. The gate
# is there once the place of its box has changed on the screen.
grab_box() {
    import -window "$window" -crop "$((30 * scale))x$((30 * scale))+$(((4 + 66) * scale))+$(((60 + 206) * scale))" \
        +repage "$home/$1.png" 2>/dev/null
}
box_changed() { grab_box now && [ "$(compare -metric AE "$home/before.png" "$home/now.png" null: 2>&1)" != 0 ]; }
grab_box before
# Each pressed once: a click right after the file dialog closed is answered like any other.
click 280 501
wait_until 5 box_changed || fail "the terms gate never showed"
log_has "session: start" && fail "the job started before the rights were confirmed"
click 81 221
click 442 350
wait_until 5 log_has "session: start" || fail "the job never started after Agree"
wait_until 20 log_has "session: done" || fail "the job never finished"
grep -q '"termsAccepted": *true' "$XDG_CONFIG_HOME/Quorvex/config.json" || fail "the rights confirmation was not kept"

# The result screen, once it stops changing.
shot=$output/standalone-first-run-$mode.png
import -window "$window" "$home/a.png" 2>/dev/null
for _ in $(seq 1 20); do
    sleep 0.2
    import -window "$window" "$home/b.png" 2>/dev/null
    [ "$(compare -metric AE "$home/a.png" "$home/b.png" null: 2>&1)" = 0 ] && break
    mv "$home/b.png" "$home/a.png"
done
cp "$home/a.png" "$shot"

# Drawn at the higher resolution, not a picture made at 1x and blown up: a blown-up picture is
# the same as itself reduced to every second pixel and doubled again, and text and edges are not.
if [ "$scale" != 1 ]; then
    convert "$shot" -sample "$((100 / scale))%" -sample "$((100 * scale))%" "$home/blocky.png"
    detail=$(compare -metric AE -fuzz 10% "$shot" "$home/blocky.png" null: 2>&1)
    geometry
    [ "${detail%%.*}" -gt $((WIDTH * HEIGHT / 200)) ] \
        || fail "the window looks like a 1x picture blown up ($detail pixels of finer detail)"
fi

# The size limits hold in logical pixels: the corner dragged far inward stops at 460 × 420.
geometry
corner_x=$((X + WIDTH - 4 * scale - 4 * scale))
corner_y=$((Y + HEIGHT - 4 * scale - 4 * scale))
xdotool mousemove "$corner_x" "$corner_y" mousedown 1
for step in 1 2 3 4 5; do
    xdotool mousemove $((corner_x - step * 100 * scale)) $((corner_y - step * 100 * scale))
done
xdotool mouseup 1
min_w=$(( (460 + 8) * scale ))
min_h=$(( (420 + 34) * scale ))
smallest() { geometry; [ "$WIDTH" = "$min_w" ] && [ "$HEIGHT" = "$min_h" ]; }
wait_until 5 smallest || fail "dragged to its smallest, the window is ${WIDTH}x${HEIGHT}, not ${min_w}x${min_h}"

kill -INT "$app"
wait_until 10 bash -c "! kill -0 $app 2>/dev/null" || fail "the program did not quit"
app=
echo "standalone first run ($mode): signed in, chose a file, agreed, reached the result ($shot)"
exit 0

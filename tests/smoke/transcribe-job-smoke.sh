#!/usr/bin/env bash
# Runs one file job and one YouTube job through transcribe-job against its own stand-in service
# and checks that each ends with a MIDI file on disk.
set -euo pipefail
driver=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" TMPDIR="$home/tmp" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
mkdir -p "$TMPDIR"

# The stand-in never listens to the audio: any few kilobytes will do.
audio="$home/Take One.wav"
head -c 4000 /dev/urandom > "$audio"

check_midi() {
    [[ -f "$1" ]] || { echo "no MIDI file at: $1" >&2; exit 1; }
    [[ "$(head -c 4 "$1")" == "MThd" ]] || { echo "not a MIDI file: $1" >&2; exit 1; }
}

out=$("$driver" --app pianomorv --file "$audio" --quantized)
echo "$out"
grep -q "^done: MIDI ready" <<<"$out" || { echo "the file job did not finish" >&2; exit 1; }
raw=$(tail -n 2 <<<"$out" | head -n 1)
[[ "$(basename "$raw")" == "Take One-piano.mid" ]] || { echo "unexpected file name: $raw" >&2; exit 1; }
check_midi "$raw"
check_midi "$(tail -n 1 <<<"$out")"

out=$("$driver" --app guitarmorv --mode extraction --youtube "https://www.youtube.com/watch?v=dQw4w9WgXcQ")
echo "$out"
grep -q "^processing: Fetching from YouTube and transcribing" <<<"$out" || { echo "the YouTube job did not run" >&2; exit 1; }
check_midi "$(tail -n 1 <<<"$out")"

if "$driver" --file "$home/missing.wav" 2>/dev/null; then
    echo "a missing file was accepted" >&2
    exit 1
fi

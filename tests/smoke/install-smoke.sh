#!/usr/bin/env bash
# Installs the build into a temporary staging folder, takes the checkout's SoundFont link away,
# and checks that the installed deliverables still find and play the preview's SoundFont and that
# a host loads the installed bundle.
#
#     install-smoke.sh <build dir> <source dir> <VST3 install dir> <preview probe> <VST3 host tests>
set -euo pipefail
build=$(realpath "$1")
source=$(realpath "$2")
vst3_dir=$3
probe=$(realpath "$4")
host_tests=$(realpath "$5")
smoke_dir=$(cd "$(dirname "$0")" && pwd)

stage=$(mktemp -d)
link="$source/resources/GeneralUser-GS.sf2"
saved="$stage/saved-link"

restore() {
    if [ -L "$saved" ] || [ -e "$saved" ]; then
        mv -f "$saved" "$link"
    fi
    rm -rf "$stage"
}
trap restore EXIT

DESTDIR="$stage/root" cmake --install "$build" --prefix /opt/orvanel >"$stage/install.log"

case "$vst3_dir" in
    /*) bundle="$stage/root$vst3_dir/Orvanel Transcription Plugin.vst3" ;;
    *) bundle="$stage/root/opt/orvanel/$vst3_dir/Orvanel Transcription Plugin.vst3" ;;
esac
program="$stage/root/opt/orvanel/bin/Orvanel Transcription Plugin"
module=$(ls "$bundle"/Contents/*-linux/*.so)

# From here on the checkout holds no SoundFont.
mv "$link" "$saved"

# Run away from the checkout, so its resources folder cannot be found from the working directory.
cd "$stage"

for m in "$module" "$program"; do
    echo "== preview from $m"
    output=$("$probe" "$m")
    echo "$output"
    found=$(printf '%s\n' "$output" | head -1)
    case "$found" in
        "$stage"/*) ;;
        *) echo "the SoundFont was found outside the installed copy: $found" >&2; exit 1 ;;
    esac
done

echo "== host loads the installed bundle"
QX_VST3_BUNDLE="$bundle" "$host_tests" --gtest_brief=1

echo "== the installed program opens its window"
"$smoke_dir/standalone-smoke.sh" "$program"

#!/bin/sh
# Runs the media tests with the media tools hidden from PATH and an empty media cache, and checks
# that every test that needs a tool fails naming it and that none crashes.
# Usage: tests/support/run-without-tools.sh <build-dir> [ctest label regex]
set -eu
build=$(cd "$1" && pwd)
labels=${2:-mpeg|dvd}
hidden="ffmpeg ffprobe dvdauthor lsdvd spumux"
# The media cache is the empty one under TMPDIR, whatever folder the caller chose.
unset TLX_TEST_MEDIA_CACHE
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin" "$work/tmp"
# Every program on PATH but the hidden ones, first found first.
old_ifs=$IFS; IFS=:
for dir in $PATH; do
    IFS=$old_ifs
    [ -d "$dir" ] || continue
    for program in "$dir"/*; do
        name=${program##*/}
        case " $hidden " in *" $name "*) continue ;; esac
        [ -x "$program" ] && [ ! -e "$work/bin/$name" ] && ln -s "$program" "$work/bin/$name"
    done
done
IFS=$old_ifs
status=0
(cd "$build" && PATH="$work/bin" TMPDIR="$work/tmp" ctest -j2 -L "$labels" --output-on-failure) >"$work/log" 2>&1 || status=$?
failed=$(grep -c '\*\*\*Failed' "$work/log" || true)
crashed=$(grep -cE 'SEGFAULT|Subprocess aborted|Exception: |AddressSanitizer|runtime error:' "$work/log" || true)
named=$(grep -cE '(ffmpeg|ffprobe|dvdauthor|lsdvd|spumux) is needed' "$work/log" || true)
grep -E "tests passed|tests failed" "$work/log"
echo "failed: $failed, failures naming a tool: $named, crashes: $crashed"
if [ "$crashed" -ne 0 ] || [ "$named" -lt "$failed" ]; then
    cat "$work/log"
    exit 1
fi
[ "$status" -ne 0 ] || echo "note: nothing failed (no test needed a hidden tool)"

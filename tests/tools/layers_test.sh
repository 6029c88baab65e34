#!/bin/sh
# The folder-order check (tools/layers) on scratch trees: a small tree with the checkout's order and
# folder list passes, and fails on a planted upward include, a planted upward link, and a folder list
# out of order; in a copy of the checkout, a planted upward include is reported by file and line.
# Usage: layers_test.sh <checkout> <scratch folder>
set -eu
src=$1
scratch=$2
check="$src/tools/layers"
failures=0

fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

# A tree of the checkout's CMakeLists.txt and README.md with a few sources: includes and links that go
# down only.
small_tree() {
    rm -rf "$1"
    mkdir -p "$1/platform/win32" "$1/foundation" "$1/mpeg" "$1/app"
    cp "$src/CMakeLists.txt" "$src/README.md" "$1/"
    echo '#pragma once' > "$1/platform/win32/Kernel.h"
    printf '#include "platform/win32/Kernel.h"\n#include <vector>\n' > "$1/foundation/xArray.h"
    printf '#include "mpeg/MpegProbe.h"\n#include "foundation/xArray.h"\n#include "Local.h"\n' > "$1/app/tlxApp.cpp"
    echo 'add_library(tlx_foundation STATIC xArray.cpp)' > "$1/foundation/CMakeLists.txt"
    printf 'add_library(tlx_mpeg STATIC MpegProbe.cpp)\ntarget_link_libraries(tlx_mpeg PUBLIC\n    tlx_foundation)\n' \
        > "$1/mpeg/CMakeLists.txt"
    printf 'add_library(tlx_app STATIC tlxApp.cpp)\ntarget_link_libraries(tlx_app PUBLIC tlx_mpeg tlx_foundation)\n' \
        > "$1/app/CMakeLists.txt"
}

# expect <name> <exit status> <text the output holds, or ""> <tree>
expect() {
    status=0
    out=$("$check" "$4" 2>&1) || status=$?
    [ "$status" = "$2" ] || fail "$1: exit status $status, expected $2; output: $out"
    if [ -n "$3" ]; then
        case "$out" in
        *"$3"*) ;;
        *) fail "$1: the output does not name '$3': $out" ;;
        esac
    fi
}

tree="$scratch/small tree"
small_tree "$tree"
expect "downward includes and links" 0 "" "$tree"

printf '#include "platform/win32/Kernel.h"\n#include "app/tlxApp.h"\n' > "$tree/foundation/xArray.h"
expect "planted upward include" 1 "foundation/xArray.h:2: includes app/tlxApp.h (app is above foundation)" "$tree"

small_tree "$tree"
printf 'add_library(tlx_mpeg STATIC MpegProbe.cpp)\ntarget_link_libraries(tlx_mpeg PUBLIC tlx_foundation # the log\n    tlx_app)\n' \
    > "$tree/mpeg/CMakeLists.txt"
expect "planted upward link" 1 "mpeg/CMakeLists.txt:2: tlx_mpeg links tlx_app (app is above mpeg)" "$tree"

small_tree "$tree"
awk '/^- `mpeg\/`/ { held = $0; next } { print } /^- `dvd\/`/ && held { print held }' "$src/README.md" > "$tree/README.md"
expect "folder list out of order" 1 "the folder list differs from TLX_LAYERS" "$tree"

# A copy of the checkout's folders: what it reports may include what the checkout has, but a planted
# upward include is among it.
copy="$scratch/checkout copy"
rm -rf "$copy"
mkdir -p "$copy"
cp "$src/CMakeLists.txt" "$src/README.md" "$copy/"
layers=$(awk '/^set\(TLX_LAYERS/ { on = 1 } on { line = $0; done = sub(/\).*/, "", line); sub(/^set\(TLX_LAYERS/, "", line)
              n = split(line, w, /[ \t]+/); for (i = 1; i <= n; ++i) if (w[i] != "") print w[i]; if (done) exit }' \
    "$src/CMakeLists.txt")
for dir in $layers; do
    top=${dir%%/*}
    [ -d "$copy/$top" ] || cp -R "$src/$top" "$copy/$top"
done
printf '\n#include "convert/tlxConvertModule.h"\n' >> "$copy/dvd/DvdTitleReader.h"
line=$(wc -l < "$copy/dvd/DvdTitleReader.h")
expect "planted upward include in the checkout's copy" 1 \
    "dvd/DvdTitleReader.h:$line: includes convert/tlxConvertModule.h (convert is above dvd)" "$copy"

rm -rf "$tree" "$copy"
if [ "$failures" -ne 0 ]; then
    echo "$failures failed"
    exit 1
fi
echo "5 passed, 0 failed"

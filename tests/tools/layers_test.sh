#!/bin/sh
# The folder-order check (tools/layers) on scratch trees: a small tree with the checkout's order and
# folder list passes, and fails on a planted upward include, a planted upward link, and a folder list
# out of order; in a copy of the checkout, a planted upward include is reported by file and line. A
# small project built with CMake and Ninja passes with its build tree, and fails on what only the
# compiler and the linker see: a "../" include, <...> includes (one in a header only a folder above
# includes), an .inl file, a link asked for
# through a CMake function, a test program linking upward; and on a forward declaration of a class
# of a folder above.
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

# expect <name> <exit status> <text the output holds, or ""> <tree> [build tree]
expect() {
    status=0
    out=$("$check" "$4" ${5:+"$5"} 2>&1) || status=$?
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

# A small project that builds: foundation < mpeg < app, a test program of foundation's and one of
# mpeg's. Its CMakeLists.txt holds the checkout's TLX_LAYERS.
built_tree() {
    rm -rf "$1"
    mkdir -p "$1/foundation" "$1/mpeg" "$1/app" "$1/tests/foundation" "$1/tests/mpeg"
    cp "$src/README.md" "$1/"
    {
        echo 'cmake_minimum_required(VERSION 3.16)'
        echo 'project(layers_check CXX)'
        awk '/^set\(TLX_LAYERS/ { on = 1 } on { print } on && /\)/ { exit }' "$src/CMakeLists.txt"
        echo 'include_directories(${CMAKE_SOURCE_DIR})'
        echo 'function(link_to target library)'
        echo '    target_link_libraries(${target} PUBLIC ${library})'
        echo 'endfunction()'
        echo 'function(tlx_add_test name)'
        echo '    cmake_parse_arguments(T "" "LABEL" "SOURCES;LIBS" ${ARGN})'
        echo '    add_executable(${name} ${T_SOURCES})'
        echo '    target_link_libraries(${name} PRIVATE ${T_LIBS})'
        echo 'endfunction()'
        for d in foundation mpeg app tests/foundation tests/mpeg; do echo "add_subdirectory($d)"; done
    } > "$1/CMakeLists.txt"
    printf '#pragma once\nint Size();\n' > "$1/foundation/xArray.h"
    printf '#include "foundation/xArray.h"\nint Size() { return 1; }\n' > "$1/foundation/xArray.cpp"
    echo 'add_library(tlx_foundation STATIC xArray.cpp)' > "$1/foundation/CMakeLists.txt"
    printf '#pragma once\nint Probe();\n' > "$1/mpeg/MpegProbe.h"
    printf '#include "mpeg/MpegProbe.h"\n#include "foundation/xArray.h"\nint Probe() { return Size(); }\n' \
        > "$1/mpeg/MpegProbe.cpp"
    printf 'add_library(tlx_mpeg STATIC MpegProbe.cpp)\nlink_to(tlx_mpeg tlx_foundation)\n' > "$1/mpeg/CMakeLists.txt"
    printf '#pragma once\nclass tlxApp {\npublic:\n    int Run();\n};\n' > "$1/app/tlxApp.h"
    printf '#include "app/tlxApp.h"\n#include "mpeg/MpegProbe.h"\nint tlxApp::Run() { return Probe(); }\n' \
        > "$1/app/tlxApp.cpp"
    printf 'add_library(tlx_app STATIC tlxApp.cpp)\nlink_to(tlx_app tlx_mpeg)\n' > "$1/app/CMakeLists.txt"
    printf '#include "foundation/xArray.h"\nint main() { return Size() - 1; }\n' > "$1/tests/foundation/xArray_test.cpp"
    echo 'tlx_add_test(test_foundation LABEL foundation SOURCES xArray_test.cpp LIBS tlx_foundation)' \
        > "$1/tests/foundation/CMakeLists.txt"
    printf '#include "mpeg/MpegProbe.h"\nint main() { return Probe() - 1; }\n' > "$1/tests/mpeg/MpegProbe_test.cpp"
    echo 'tlx_add_test(test_mpeg LABEL mpeg SOURCES MpegProbe_test.cpp LIBS tlx_mpeg)' > "$1/tests/mpeg/CMakeLists.txt"
}

# build <tree>: configures (once) and builds it in <tree>/build; false when that fails.
build() {
    if [ ! -f "$1/build/build.ninja" ]; then
        cmake -S "$1" -B "$1/build" -G Ninja >"$scratch/cmake.log" 2>&1 || { cat "$scratch/cmake.log"; return 1; }
    fi
    ninja -C "$1/build" >"$scratch/ninja.log" 2>&1 || { cat "$scratch/ninja.log"; return 1; }
}

project="$scratch/built tree"
built_tree "$project"
if build "$project"; then
    expect "built project" 0 "" "$project" "$project/build"
    # Planted where only the compiler and the linker see them.
    printf '#include "foundation/xArray.h"\n#include "../app/tlxApp.h"\nint Size() { return 1; }\n' \
        > "$project/foundation/xArray.cpp"
    printf '#include "mpeg/MpegProbe.h"\n#include "foundation/xArray.h"\n#include <app/tlxApp.h>\nint Probe() { return Size(); }\n' \
        > "$project/mpeg/MpegProbe.cpp"
    printf '#pragma once\nclass tlxApp;\nint Size();\n#include "foundation/xArray.inl"\n' > "$project/foundation/xArray.h"
    printf '#include "mpeg/MpegProbe.h"\n' > "$project/foundation/xArray.inl"
    # A header of a lower folder that only a higher one includes.
    printf '#pragma once\n#include <app/tlxApp.h>\n' > "$project/mpeg/MpegView.h"
    printf '#include "app/tlxApp.h"\n#include "mpeg/MpegView.h"\nint tlxApp::Run() { return 0; }\n' > "$project/app/tlxApp.cpp"
    printf 'add_library(tlx_mpeg STATIC MpegProbe.cpp)\nlink_to(tlx_mpeg tlx_foundation)\nlink_to(tlx_mpeg tlx_app)\n' \
        > "$project/mpeg/CMakeLists.txt"
    echo 'tlx_add_test(test_foundation LABEL foundation SOURCES xArray_test.cpp LIBS tlx_foundation tlx_app)' \
        > "$project/tests/foundation/CMakeLists.txt"
    if build "$project"; then
        for planted in \
            "foundation/xArray.cpp:2: includes app/tlxApp.h (app is above foundation)" \
            "mpeg/MpegProbe.cpp:3: includes app/tlxApp.h (app is above mpeg)" \
            "foundation/xArray.inl:1: includes mpeg/MpegProbe.h (mpeg is above foundation)" \
            "mpeg/MpegView.h:2: includes app/tlxApp.h (app is above mpeg)" \
            "tests/mpeg/test_mpeg links app/libtlx_app.a (app is above mpeg)" \
            "tests/foundation/test_foundation links app/libtlx_app.a (app is above foundation)" \
            "tests/foundation/CMakeLists.txt:1: test_foundation links tlx_app (app is above foundation)" \
            "foundation/xArray.h:2: declares tlxApp of app (app is above foundation)"; do
            expect "planted in the built project: $planted" 1 "$planted" "$project" "$project/build"
        done
        # Without the build tree the sources still show what they name as it is written.
        expect "planted forward declaration, sources only" 1 \
            "foundation/xArray.h:2: declares tlxApp of app (app is above foundation)" "$project"
    else
        fail "the built project with its planted cases does not build"
    fi
    expect "a folder that is no build tree" 2 "is not a Ninja build tree" "$project" "$project/foundation"
else
    fail "the small project does not build"
fi

rm -rf "$tree" "$copy" "$project"
if [ "$failures" -ne 0 ]; then
    echo "$failures failed"
    exit 1
fi
echo "16 passed, 0 failed"

#!/bin/bash
# The program's start-up as the X server sees it, on a virtual screen of its own: the first start
# (an empty home) and later starts, to the main window mapped and drawn.
# Usage: bench/startup_x.sh BUILD_DIR [RUNS [HOME]]   (BUILD_DIR: a Release build with the bench targets;
# HOME: a home to start in, kept, for example one holding a state file of many entries, made by
# BUILD_DIR/bench/bench_startup --make-home HOME ENTRIES)
set -eu
build=$(cd "${1:?usage: bench/startup_x.sh BUILD_DIR [RUNS]}" && pwd)
for tool in "$build/bench/bench_startup_x" "$build/app/talvix"; do
    [ -x "$tool" ] || { echo "missing $tool (build the bench targets and the program)" >&2; exit 2; }
done
exec 3< <(exec Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null)
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
read -r -t 20 number <&3 || { echo "Xvfb did not start" >&2; exit 2; }
DISPLAY=:$number "$build/bench/bench_startup_x" "$build/app/talvix" "${2:-6}" ${3:+"$3"}

#!/bin/sh
# The layout check (tools/format --check) on a scratch repository with the checkout's .clang-format:
# a tree laid out as it says passes; a planted badly laid out file fails the check, which names that
# file and only it; tools/format then lays it out so that the check passes again.
# Usage: format_test.sh <checkout> <scratch folder>; status 77 (skipped) without clang-format.
set -eu
src=$1
scratch=$2
command -v clang-format >/dev/null 2>&1 || { echo "clang-format is not installed: skipped"; exit 77; }
command -v git >/dev/null 2>&1 || { echo "git is not installed: skipped"; exit 77; }
failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

rm -rf "$scratch"
mkdir -p "$scratch/tools" "$scratch/lib"
cp "$src/tools/format" "$scratch/tools/"
cp "$src/.clang-format" "$scratch/"
printf 'int Twice(int value) {\n    return value * 2;\n}\n' > "$scratch/lib/Good.cpp"
cd "$scratch"
git init -q .
git add -A

tools/format --check > out.txt 2>&1 || fail "a tree laid out as .clang-format says fails the check: $(cat out.txt)"

printf 'int   Thrice( int value ){\nreturn value*3;}\n' > lib/Bad.cpp
git add lib/Bad.cpp
if tools/format --check > out.txt 2>&1; then
    fail "a badly laid out file passes the check"
fi
grep -q 'lib/Bad.cpp differs' out.txt || fail "the check does not name the badly laid out file: $(cat out.txt)"
if grep -q 'lib/Good.cpp' out.txt; then
    fail "the check names a file that is laid out well: $(cat out.txt)"
fi

tools/format > /dev/null 2>&1 || fail "tools/format fails on the tree"
tools/format --check > out.txt 2>&1 || fail "the check still fails after tools/format: $(cat out.txt)"

[ "$failures" -eq 0 ] && echo "format check: all cases passed"
exit "$failures"

#!/bin/sh
# Checks "tamsol-data lzrw3a": packing and unpacking give back the source, and every damaged
# block is refused with exit code 1 and one line naming the file. Usage: TOOL SOURCE WORKDIR
set -u
tool=$1
source=$2
work=$3
[ -x "$tool" ] || { echo "FAIL: no tool at $tool"; exit 1; }
[ -f "$source" ] || { echo "FAIL: no source at $source"; exit 1; }
rm -rf "$work" && mkdir -p "$work" || exit 1
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Round trips: text that compresses, random bytes that do not, and an empty file.
cat "$source" "$source" "$source" > "$work/text"
head -c 100000 /dev/urandom > "$work/random"
: > "$work/empty"
for name in text random empty; do
    timeout 60 "$tool" lzrw3a pack "$work/$name" "$work/$name.lz" || fail "pack $name"
    timeout 60 "$tool" lzrw3a unpack "$work/$name.lz" "$work/$name.out" || fail "unpack $name"
    cmp -s "$work/$name" "$work/$name.out" || fail "round trip $name"
done
[ "$(head -c 1 "$work/text.lz" | od -An -tu1 | tr -d ' ')" = 0 ] || fail "text not packed compressed"

# Damaged blocks, made from the packed text; stop before making any if it is not there.
block="$work/text.lz"
size=$(wc -c < "$block" 2> /dev/null || echo 0)
if [ "$failures" != 0 ] || [ "$size" -le 64 ]; then
    echo "FAIL: no packed block to damage"
    exit 1
fi
head -c 7 "$block" > "$work/header-cut"
head -c $((size - 1)) "$block" > "$work/stream-cut"
{ printf '\002'; tail -c +2 "$block"; } > "$work/form"
{ head -c 1 "$block"; printf '\001'; tail -c +3 "$block"; } > "$work/reserved"
{ cat "$block"; printf 'x'; } > "$work/trailing"
{ head -c 4 "$block"; printf '\377\377\377\000'; tail -c +9 "$block"; } > "$work/too-long"
{ head -c 12 "$block"; head -c $((size - 12)) /dev/zero; } > "$work/zero-stream"
{ head -c 4 "$work/random.lz"; printf '\001\000\000\000'; tail -c +9 "$work/random.lz"; } > "$work/copy-length"
cp "$source" "$work/not-a-block"
for name in header-cut stream-cut form reserved trailing too-long zero-stream copy-length not-a-block; do
    timeout 60 "$tool" lzrw3a unpack "$work/$name" "$work/$name.out" 2> "$work/$name.err"
    result=$?
    [ "$result" = 1 ] || fail "$name: exit code $result"
    [ "$(wc -l < "$work/$name.err")" = 1 ] || fail "$name: not one line: $(cat "$work/$name.err")"
    grep -q "$work/$name:" "$work/$name.err" || fail "$name: file not named"
done
timeout 60 "$tool" lzrw3a pack "$work/missing" "$work/missing.lz" 2> "$work/missing.err"
[ $? = 1 ] && grep -q "$work/missing:" "$work/missing.err" || fail "pack of a missing file"

[ "$failures" = 0 ] || exit 1
echo "lzrw3a command checks passed"

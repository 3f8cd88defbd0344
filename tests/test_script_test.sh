#!/usr/bin/env bash
# scripts/test.sh runs every stage whatever an earlier one found: with a
# failing fuzz stage the normal suite still runs, the closing table names
# each stage's result, and the script exits non-zero. The stages are stubs
# in a scratch copy of the scripts folder; ctest is a stub on the PATH.
set -euo pipefail
source_root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/scripts" "$work/bin"
cp "$source_root/scripts/test.sh" "$work/scripts/"
printf '#!/bin/sh\nexit 0\n' > "$work/scripts/setup.sh"
printf '#!/bin/sh\necho sanitizers ran >> "%s/ran"\nexit 0\n' "$work" > "$work/scripts/sanitize.sh"
printf '#!/bin/sh\necho fuzz ran >> "%s/ran"\nexit 1\n' "$work" > "$work/scripts/fuzz.sh"
printf '#!/bin/sh\necho suite ran >> "%s/ran"\nexit 0\n' "$work" > "$work/bin/ctest"
chmod +x "$work"/scripts/*.sh "$work/bin/ctest"

status=0
out=$(PATH="$work/bin:$PATH" "$work/scripts/test.sh" 2>&1) || status=$?
fail() { echo "FAIL: $1"; echo "$out"; exit 1; }
[ "$status" -ne 0 ] || fail "a failed stage must make the script fail (exit $status)"
[ "$(cat "$work/ran")" = "$(printf 'sanitizers ran\nfuzz ran\nsuite ran')" ] || fail "every stage runs, in order"
grep -q '^| fuzz | FAILED (exit 1) |$' <<<"$out" || fail "the table names the failed stage"
grep -q '^| test suite | passed |$' <<<"$out" || fail "the table names the passed suite"

# Every stage passing: exit 0, the skipped ones named.
printf '#!/bin/sh\nexit 0\n' > "$work/scripts/fuzz.sh"
status=0
out=$(PATH="$work/bin:$PATH" KORVANE_SKIP_SANITIZE=1 "$work/scripts/test.sh" 2>&1) || status=$?
[ "$status" -eq 0 ] || fail "all stages passed, yet exit $status"
grep -q '^| sanitizers | skipped (KORVANE_SKIP_SANITIZE=1) |$' <<<"$out" || fail "a skipped stage is named"
echo "test.sh runs every stage and reports each"

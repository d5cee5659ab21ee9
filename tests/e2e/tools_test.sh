#!/usr/bin/env bash
# The black-box runs' own tools, each against what it promises:
#   mapped-writer MAPPED_WRITER  writes through a shared mapping twice;
#            the first write changes the file's times, the second (to a page
#            already dirty) changes the bytes but leaves the times alone.
#   slowread SLOWREAD            delays every read of the named file, stalls
#            them after a byte count, and leaves other files alone.
#   mute-owner MUTE_OWNER        takes CLIPBOARD and PRIMARY from their
#            owner and answers no request: a paste waits for ever.
#
# Usage: tools_test.sh TOOL PROGRAM OUTDIR
set -uo pipefail
export LC_ALL=C

source "$(dirname "${BASH_SOURCE[0]}")/drive.sh"
(($# == 3)) || e2e_die "usage: tools_test.sh TOOL PROGRAM OUTDIR"
TOOL=$1 PROGRAM=$2
e2e_init "e2e-tool-$TOOL" "$3/e2e-tool-$TOOL"

# make_file PATH BYTES: a file of BYTES pseudo-random bytes, dated long ago.
make_file() {
  head -c "$2" /dev/urandom >"$1" && touch -d @1000000000 "$1"
}

stamp() { stat -c '%y %z' "$1"; }
bytes_at() { dd if="$1" bs=1 skip="$2" count="$3" status=none; }

# ------------------------------------------------------------ mapped-writer

# One round: FIRST, then the second write on SIGUSR1. Fails when the times
# change at the second write (a write-back between the two can do that, so
# the caller tries a few rounds).
mapped_round() {
  local file=$E2E_WORK/image.bin out=$E2E_WORK/writer.out pid before first second
  make_file "$file" 20000
  before=$(stamp "$file")
  : >"$out"
  "$PROGRAM" "$file" 8195 CHANGED Earlier >"$out" &
  pid=$!
  e2e_wait_for 10 "FIRST from the writer" grep -q '^FIRST$' "$out"
  first=$(stamp "$file")
  check "the first write is in the file" [ "$(bytes_at "$file" 8195 7)" == Earlier ]
  check "the first write changed the times" [ "$first" != "$before" ]
  kill -USR1 "$pid"
  wait "$pid"
  check "the writer ended with status 0 after SECOND" grep -q '^SECOND$' "$out"
  check "the second write is in the file" [ "$(bytes_at "$file" 8195 7)" == CHANGED ]
  second=$(stamp "$file")
  [[ "$second" == "$first" ]]
}

test_mapped_writer() {
  local round
  for round in 1 2 3 4 5; do
    if mapped_round; then
      check "the second write left the times alone (round $round)" true
      return 0
    fi
    e2e_say "the times changed at the second write in round $round; trying again"
  done
  e2e_die "the second write changed the times in every round"
}

# ---------------------------------------------------------------- slowread

# read_with SECONDS FILE OUT SLOW_FILE DELAY_MS STALL_AFTER: reads FILE in
# blocks of 1000 bytes into OUT with the shim loaded, for at most SECONDS;
# prints dd's exit status and the seconds it took.
read_with() {
  local start status
  start=$EPOCHREALTIME
  env VORLIX_E2E_SLOW_FILE="$4" VORLIX_E2E_READ_DELAY_MS="$5" ${6:+VORLIX_E2E_STALL_AFTER="$6"} \
    VORLIX_E2E_STALL_MARK="$3.stalled" \
    LD_PRELOAD="$PROGRAM" timeout "$1" dd if="$2" of="$3" bs=1000 status=none
  status=$?
  echo "$status $(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f", b - a }')"
}

test_slowread() {
  local slow=$E2E_WORK/slow.bin other=$E2E_WORK/other.bin result
  make_file "$slow" 5000
  make_file "$other" 5000
  # Five reads of 1,000 bytes and the one at the end: six delays of 200 ms.
  result=($(read_with 30 "$slow" "$E2E_WORK/slow.out" "$slow" 200 ""))
  check "a delayed read still yields every byte" cmp -s "$slow" "$E2E_WORK/slow.out"
  check "six reads of the slow file take at least 1.2 s (took ${result[1]} s)" \
    awk -v t="${result[1]}" 'BEGIN { exit !(t >= 1.2) }'
  # A stall from the first read on: the slow file yields nothing, another
  # file is read in full under the same shim.
  result=($(read_with 30 "$other" "$E2E_WORK/other.out" "$slow" 0 0))
  check "another file passes the stalling shim" cmp -s "$other" "$E2E_WORK/other.out"
  result=($(read_with 1 "$slow" "$E2E_WORK/stalled.out" "$slow" 0 0))
  check "a stalled read never returns (status ${result[0]})" [ "${result[0]}" == 124 ]
  check "nothing of the stalled file was read" [ ! -s "$E2E_WORK/stalled.out" ]
  check "the stall left its mark" [ -e "$E2E_WORK/stalled.out.stalled" ]
  check "no mark where nothing stalled" [ ! -e "$E2E_WORK/slow.out.stalled" ]
  # A stall after 3,000 bytes: exactly those arrive, then the read hangs.
  result=($(read_with 5 "$slow" "$E2E_WORK/part.out" "$slow" 0 3000))
  check "a stall after 3000 bytes hangs (status ${result[0]})" [ "${result[0]}" == 124 ]
  check "exactly the first 3000 bytes were read" \
    [ "$(stat -c %s "$E2E_WORK/part.out")" == 3000 ]
  check "they are the file's first 3000 bytes" cmp -s -n 3000 "$slow" "$E2E_WORK/part.out"
  # Through a link: the file is told by what the name leads to.
  ln -s "$slow" "$E2E_WORK/link.bin"
  result=($(read_with 1 "$E2E_WORK/link.bin" "$E2E_WORK/link.out" "$slow" 0 0))
  check "a read through a link to the slow file stalls too" [ "${result[0]}" == 124 ]
}

# -------------------------------------------------------------- mute-owner

paste_from() { timeout "$2" xclip -selection "$1" -o 2>/dev/null; }

test_mute_owner() {
  local selection pid
  e2e_start_display
  for selection in clipboard primary; do
    printf 'before %s' "$selection" | xclip -selection "$selection" -i
    check "an answering owner serves the $selection" [ "$(paste_from "$selection" 10)" == "before $selection" ]
  done
  e2e_spawn pid "$PROGRAM" >"$E2E_WORK/owner.out" 2>"$E2E_WORK/owner.err"
  e2e_wait_for 10 "OWNER from the mute owner" grep -q '^OWNER$' "$E2E_WORK/owner.out"
  for selection in clipboard primary; do
    paste_from "$selection" 2
    check "a paste of the $selection from the mute owner waits for ever" [ $? == 124 ]
  done
  check "the mute owner still runs" kill -0 "$pid"
}

case $TOOL in
mapped-writer) test_mapped_writer ;;
slowread) test_slowread ;;
mute-owner) test_mute_owner ;;
*) e2e_die "unknown tool: $TOOL" ;;
esac
e2e_say "passed ($CHECKS checks)"

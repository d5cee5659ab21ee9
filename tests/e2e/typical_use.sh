#!/usr/bin/env bash
# The black-box end-to-end run: the built program on a virtual display, its
# default port ttyS0 played by the box simulator (through a pty bound over
# /dev/ttyS0 in a private mount namespace, see drive.sh), driven with mouse
# and keys at the window's design positions. It checks what reaches the box
# (the simulator's byte log and the image it stored), what the window shows
# (screenshots), what lands on the clipboard, and the error box (its window,
# and its icon and texts as recorded by a probe preloaded into the program,
# which Qt on Linux offers no other way to read). It stops at the first
# failed check with a message naming it.
#
# Usage: typical_use.sh VORLIX BOXSIM BANNER_TOOL PROBE OUTDIR
#   BANNER_TOOL prints the simulator's banner (PrintBanner.cpp), PROBE is
#   the message box observer preloaded into the program (ProgramProbe.cpp);
#   OUTDIR receives e2e-after-download.png and the work folder e2e-work/
#   (simulator log, reports, screenshots), kept for a post-mortem.
#   VORLIX_VERSION in the environment: the project's version, which the
#   report must show (CTest sets it).
set -uo pipefail
export LC_ALL=C

source "$(dirname "${BASH_SOURCE[0]}")/drive.sh"
source "$(dirname "${BASH_SOURCE[0]}")/wire_checks.sh"
E2E_NAME=e2e
(($# == 5)) || e2e_die "usage: typical_use.sh VORLIX BOXSIM BANNER_TOOL PROBE OUTDIR"
[[ -n "${VORLIX_VERSION:-}" ]] || e2e_die "VORLIX_VERSION (the project's version) is not set"
e2e_enter_namespace "$0" "$@"

VORLIX=$1 BOXSIM=$2 BANNER_TOOL=$3 PROBE=$4 OUTDIR=$5
DSID='E2E-dsid-0123456789abcd' # 23 characters, as the mask
MASK='www.vorlix.example     '
IMAGE_SIZE=65536
PARTIAL_MIN=200 # image bytes the box has before "schließen" is pressed
# On a failure: the message boxes the program showed tell the most.
e2e_on_failure() {
  if [[ -s "$E2E_WORK/message-boxes.txt" ]]; then
    e2e_say "message boxes the program showed (icon, title, text):"
    sed 's/^/    /' "$E2E_WORK/message-boxes.txt" >&2
  fi
}

# ------------------------------------------------------------------ setup

setup() {
  e2e_init e2e "$OUTDIR/e2e-work"
  export HOME="$E2E_WORK/home" XDG_CONFIG_HOME="$E2E_WORK/home/.config" XDG_RUNTIME_DIR="$E2E_WORK/run"
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  head -c "$IMAGE_SIZE" /dev/urandom >"$E2E_WORK/image.bin"
  IMAGE_CRC=$(e2e_crc32 "$E2E_WORK/image.bin")
  e2e_start_boxsim "${MEASURING[@]}" "$BOXSIM" --log "$E2E_WORK/boxsim.log" --image-out "$E2E_WORK/image.out" --dsid "$DSID" \
    --image-size "$IMAGE_SIZE" --dl-wait-ms "$E2E_SHORT_IMAGE_MS"
  e2e_bind_port ttyS0 "$E2E_PTY"
  e2e_say "pacing checks allow $((READ_JITTER_US / 1000)) ms for the simulator's reads${MEASURING[*]:+ (it runs at real-time priority)} and $((LATE_US / 1000)) ms of late delivery"
  e2e_start_display
  e2e_start_program "$VORLIX" LD_PRELOAD="$PROBE" VORLIX_E2E_BOXES="$E2E_WORK/message-boxes.txt"
}

# The report text the program must produce for the banner alone: NUL as a
# blank, the 23 characters after "dsID" and its separator masked.
expected_banner() {
  "$BANNER_TOOL" "$DSID" | tr '\000' ' ' | sed "s/dsID\\(.\\).\\{23\\}/dsID\\1$MASK/g"
}

expected_block() {
  local os
  os=$(. /etc/os-release 2>/dev/null || . /usr/lib/os-release; printf '%s' "$PRETTY_NAME")
  os="$os, $(uname -s) $(uname -r) $(uname -m)"
  printf '\r\n------ Zusatzinformationen ------\r\nBetriebssystem: %s\r\nVORLIX Version: %s\r\n------ Powered by www.vorlix.example ------' "$os" "$VORLIX_VERSION"
}

# ------------------------------------------------------------------ checks on the report
# (the checks on the box's log are in wire_checks.sh)

report_starts_with() { [[ "$E2E_REPORT" == "$1"* ]]; }
report_ends_with() { [[ "$E2E_REPORT" == *"$1" ]]; }
report_lacks() { [[ "$E2E_REPORT" != *"$1"* ]]; }

# report_in_order TEXT...: each TEXT occurs in the report after the one
# before it.
report_in_order() {
  local rest=$E2E_REPORT part
  for part in "$@"; do
    [[ "$rest" == *"$part"* ]] || {
      e2e_say "not found in order: $(printf '%q' "$part")"
      return 1
    }
    rest=${rest#*"$part"}
  done
}

# ------------------------------------------------------------------ the run

window_at_design_place() {
  [[ "$E2E_WIN_X $E2E_WIN_Y $E2E_WIN_W $E2E_WIN_H" == "$E2E_WINDOW_GEOMETRY" ]]
}
port_closed() { ! e2e_holds_port "$E2E_VORLIX_PID"; }
port_open() { e2e_holds_port "$E2E_VORLIX_PID"; }
log_empty() { [[ ! -s "$E2E_WORK/boxsim.log" ]]; }

start_and_open() {
  check "the window is at 349,201 with a client area of 593x477" window_at_design_place
  check "starting the program opens no port" port_closed
  e2e_step_open
  check "\"öffnen\" opened the default port ttyS0 (the simulator's pty)" port_open
  check "nothing reached the box before a button sent it" log_empty
  EXPECTED_BANNER=$(expected_banner)
  check "the report of the banner is the banner with NUL as blank and dsID values masked" \
    report_starts_with "$EXPECTED_BANNER"$'\r\n------ Zusatzinformationen'
}

baud_115() {
  e2e_step_command Button1 'baud 115200' switch
  check "\"baud 115\": \"baud 115200\\r\" at 9600, 10 ms apart, then \"\\r\" at 115200 after 200 ms" \
    pacing_ok "$E2E_AT" 'baud 115200' 9600 115200
}

bar_full() {
  e2e_screenshot "$E2E_WORK/bar.png" || return 1
  local left right
  read -r left right <<<"$(e2e_bar_pixels "$E2E_WORK/bar.png")"
  [[ "$left" == "$right" && "$right" != "$BAR_EMPTY" ]]
}

download() {
  e2e_screenshot "$E2E_WORK/before-download.png"
  read -r _ BAR_EMPTY <<<"$(e2e_bar_pixels "$E2E_WORK/before-download.png")"
  e2e_step_download "$E2E_WORK/image.bin"
  check "\"dl\": \"dl 800000\\r\" at 115200, 10 ms apart" pacing_ok "$E2E_DL_AT" 'dl 800000' 115200
  check "the $IMAGE_SIZE image bytes crossed the line in file order, at 115200, ungarbled" \
    image_on_wire_ok $((E2E_DL_AT + 10)) "$E2E_WORK/image.bin" 115200
  check "the image the box stored equals the file" cmp -s "$E2E_WORK/image.bin" "$E2E_WORK/image.out"
  check "the box's answer names the file's size and CRC-32 (0x$IMAGE_CRC)" \
    e2e_report_has "dl: received $IMAGE_SIZE bytes, crc32 0x$IMAGE_CRC"$'\r\n'
  check "the progress bar ends full" e2e_poll 10 bar_full
  cp "$E2E_WORK/bar.png" "$OUTDIR/e2e-after-download.png"
  e2e_say "screenshot after the download: $OUTDIR/e2e-after-download.png"
}

chorus_and_baud_9600() {
  e2e_step_command Button4 'chorus 800000'
  check "\"chorus\": \"chorus 800000\\r\" at 115200, 10 ms apart" pacing_ok "$E2E_AT" 'chorus 800000' 115200
  e2e_step_command Button3 'baud 9600' switch
  check "\"baud 9600\": \"baud 9600\\r\" at 115200, 10 ms apart, then \"\\r\" at 9600 after 200 ms" \
    pacing_ok "$E2E_AT" 'baud 9600' 115200 9600
}

CHORUS_ANSWER=
report() {
  CHORUS_ANSWER=$'dl: received '$IMAGE_SIZE' bytes, crc32 0x'$IMAGE_CRC$'\r\ndbox2> chorus 800000\r\nchorus: image at 0x800000\r\nchorus: '$IMAGE_SIZE' bytes, crc32 0x'$IMAGE_CRC$'\r\nchorus: done\r\ndbox2> '
  e2e_wait_for 20 "the prompt after \"baud 9600\" in the report" report_done
  cp "$E2E_WORK/report.txt" "$E2E_WORK/report-typical-use.txt"
  check "the report starts with the masked banner" report_starts_with "$EXPECTED_BANNER"
  check "the report holds, in order, the download's and chorus's console output" \
    report_in_order "$EXPECTED_BANNER" $'dl 800000\r\ndl: loading image to 0x800000\r\n' "$CHORUS_ANSWER" 'dbox2> '
  check "the report ends with the block of additional information" report_ends_with "$(expected_block)"
  check "the report shows no dsID value" report_lacks "$DSID"
  check "the clipboard text holds no NUL" \
    [ "$(wc -c <"$E2E_WORK/report.txt")" -eq "$(printf '%s' "$E2E_REPORT" | wc -c)" ]
}

report_done() {
  e2e_copy_report && [[ "$E2E_REPORT_BODY" == *"$CHORUS_ANSWER"*'dbox2> ' ]]
}

# error_box_says ICON TITLE TEXT: the probe saw exactly one message box,
# with that icon, title and text.
error_box_says() {
  local expected actual
  expected=$(printf '%s\t%s\t%s' "$@")
  actual=$(cut -f1-3 "$E2E_WORK/message-boxes.txt")
  [[ "$actual" == "$expected" ]] || {
    e2e_say "message boxes seen: $(printf '%q' "$actual")"
    return 1
  }
}

partial_image_ok() {
  local size
  size=$(stat -c %s "$E2E_WORK/image.out")
  ((size >= PARTIAL_MIN && size < IMAGE_SIZE)) && cmp -s -n "$size" "$E2E_WORK/image.out" "$E2E_WORK/image.bin"
}

close_during_transfer() {
  rm -f "$E2E_WORK/image.out"
  local from
  from=$(e2e_log_lines)
  e2e_click Button2
  e2e_choose_file "$E2E_WORK/image.bin"
  e2e_wait_log_bytes 20 "$from" 'dl 800000\r'
  PARTIAL_AT=$((E2E_AT + 10))
  e2e_wait_for 30 "$PARTIAL_MIN image bytes at the box" e2e_log_reached $((PARTIAL_AT + PARTIAL_MIN))
  e2e_click Button6
  e2e_wait_dialog "the error box after \"schließen\" during the transfer"
  check "the error box's window is titled \"vorlix\"" [ "$E2E_DIALOG_TITLE" == "$E2E_ERROR_BOX_TITLE" ]
  check "the error box (critical, \"vorlix\") says \"TransmitCommChar function failed (win error code: 9)\"" \
    error_box_says 3 "$E2E_ERROR_BOX_TITLE" 'TransmitCommChar function failed (win error code: 9)'
  check "\"schließen\" closed the port" port_closed
  xdotool windowfocus --sync "$E2E_DIALOG" key Return
  e2e_wait_for 10 "the error box to close on Return" e2e_no_other_window
  # A short image ends only after a gap of E2E_SHORT_IMAGE_MS.
  e2e_wait_for $((E2E_SHORT_IMAGE_MS / 1000 + 10)) "the box to store the partial image" test -s "$E2E_WORK/image.out"
  check "the box got a first part of the image (the transfer stopped)" partial_image_ok
}

go_on_and_quit() {
  local size crc
  size=$(stat -c %s "$E2E_WORK/image.out")
  crc=$(e2e_crc32 "$E2E_WORK/image.out")
  e2e_click Button5
  e2e_wait_for 10 "the port to open again" port_open
  e2e_step_command Button4 'chorus 800000'
  check "after the error, \"öffnen\" and \"chorus\" work: sent at 9600, 10 ms apart" \
    pacing_ok "$E2E_AT" 'chorus 800000' 9600
  check "after the error, the box's answers reach the report ($size bytes, 0x$crc)" \
    e2e_poll 20 e2e_report_has $'chorus: '"$size"' bytes, crc32 0x'"$crc"$'\r\nchorus: done\r\ndbox2> '
  e2e_click Beenden
  e2e_wait_program_exit 30
  check "\"Beenden\" ends the program with exit status 0" [ "$E2E_VORLIX_STATUS" -eq 0 ]
  check "no process holds the port any more" [ -z "$(e2e_port_holders)" ]
  if ! e2e_is_pty_node /dev/ttyS0 || ! e2e_same_node /dev/ttyS0 "$E2E_PTY"; then
    e2e_die "/dev/ttyS0 is no longer the pty: not opening it"
  fi
  check "the port's lock is free" flock -n -x /dev/ttyS0 true
}

SECONDS=0
setup
start_and_open
baud_115
download
chorus_and_baud_9600
report
close_during_transfer
go_on_and_quit
e2e_say "what the box received:"
e2e_log_summary >&2
e2e_say "PASSED: all $CHECKS checks in ${SECONDS}s"

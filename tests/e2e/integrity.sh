#!/usr/bin/env bash
# Black-box runs of the built program against a careless user, a hostile
# file and a hostile box (see drive.sh for how the program, the simulator
# and the display are set up). Each scenario checks what the box received
# or stored, the error boxes the program showed (recorded by the preloaded
# probe) and how soon the program has ended after "Beenden".
#
#   file     the image file is rewritten and truncated while it is being
#            sent (the box must store the file as it was when the transfer
#            started); "schließen" and "öffnen" clicked at once during a
#            transfer (it must end with the closed port's error, the box's
#            copy a clean prefix); a FIFO, /dev/zero and a /proc file (through
#            a link) as the image (refused with the open error, nothing sent
#            but "dl").
#   queries  the box asks the terminal's size and attributes ("tty", as
#            `resize` does): the program answers while idle, the box reads
#            exactly the answers (21 rows, 80 columns, a VT100); during "dl"
#            the box asks over and over while the image's first 16 KiB come:
#            the program answers none of it, the box stores the image byte
#            for byte and receives nothing after it; asked again afterwards,
#            the program answers again.
#   queryflood  the box sends 100,000 queries at once and reads nothing:
#            no error box, the program's peak memory grows by far less than
#            a copy per query would take, and "Beenden" ends it in time.
#   stalled  the box stops reading in the middle of a transfer: "Beenden",
#            clicked while the transfer waits for the line, ends the program
#            at once, without an error box.
#   mapped   a file over 64 MiB is written a second time through a shared
#            mapping (which leaves its times alone) while it is being sent:
#            the box receives the file as it was when the transfer started,
#            or an error box comes up; never bytes of both versions.
#   slowfile the reads of the image file stall (a hung file system):
#            nothing but "dl" reaches the box, and "Beenden" ends the
#            program at once.
#   wire     the box reads at the line's rate: "schließen" right after the
#            bar said "fertig" leaves the box with the whole image; the
#            bar's rate never exceeds the line's; "schließen" in the middle
#            ends the transfer with the closed port's error and "gestoppt
#            nach N Bytes" agrees with what the box received within the
#            line's output queue (128 bytes).
#   paste    a clipboard owner that never answers: pastes during a
#            transfer are refused before the clipboard is asked, and the
#            image streams on unpaused (the box stores it whole).
#   flood    the box floods costly escape sequences: "schließen" releases
#            the port, and "Beenden" ends the program, within the bound.
#   mute     outside a transfer, a clipboard owner that never answers:
#            Ctrl+Shift+V gives the note that the clipboard does not
#            answer, nothing reaches the box, the window takes keys
#            meanwhile, and "Beenden" right after a paste (the read still
#            pending) ends the program within the bound.
#   slowline the line runs at 110 baud (a byte every 91 ms): "Beenden" just
#            after the first image bytes ends the program within a second
#            of its own time (see quit_judged_by_own_time), without an
#            error box.
#   huge     a 50 MiB clipboard (xclip, which hands it out by INCR):
#            Ctrl+Shift+V is refused with the note that the text is too
#            long, nothing reaches the box, and the program's peak memory
#            grows by far less than the clipboard's size.
#
# Usage: integrity.sh SCENARIO VORLIX BOXSIM PROBE OUTDIR
# The scenarios mapped, slowfile and paste take their tools from the
# environment: E2E_MAPPED_WRITER (vorlix_e2e_mapped_writer), E2E_SLOWREAD
# (vorlix_e2e_slowread) and E2E_MUTE_OWNER (vorlix_e2e_mute_owner).
set -uo pipefail
export LC_ALL=C

source "$(dirname "${BASH_SOURCE[0]}")/drive.sh"
E2E_NAME=e2e-integrity
(($# == 5)) || e2e_die "usage: integrity.sh SCENARIO VORLIX BOXSIM PROBE OUTDIR"
e2e_enter_namespace "$0" "$@"

SCENARIO=$1 VORLIX=$2 BOXSIM=$3 PROBE=$4 OUTDIR=$5
E2E_NAME="e2e-integrity-$SCENARIO"
# "Beenden" must end the program within a second; this bound only keeps a
# busy machine from failing the run (a frozen window never ends at all).
EXIT_BOUND_SECONDS=5

e2e_on_failure() {
  if [[ -s "$E2E_WORK/message-boxes.txt" ]]; then
    e2e_say "message boxes the program showed (icon, title, text):"
    sed 's/^/    /' "$E2E_WORK/message-boxes.txt" >&2
  fi
  e2e_say "what the box received:"
  [[ -s "$E2E_WORK/boxsim.log" ]] && e2e_log_summary >&2
}

# setup BOXSIM_ARGS...: the simulator (with a log, the stored image and
# every byte received), the display and the program (with PROGRAM_ENV
# added to its environment).
PROGRAM_ENV=()
setup() {
  e2e_init "$E2E_NAME" "$OUTDIR/e2e-integrity-$SCENARIO"
  export HOME="$E2E_WORK/home" XDG_CONFIG_HOME="$E2E_WORK/home/.config" XDG_RUNTIME_DIR="$E2E_WORK/run"
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  : >"$E2E_WORK/boxsim.log"
  e2e_start_boxsim "$BOXSIM" --log "$E2E_WORK/boxsim.log" --image-out "$E2E_WORK/image.out" \
    --received-out "$E2E_WORK/received.bin" "$@"
  e2e_bind_port ttyS0 "$E2E_PTY"
  e2e_start_display
  e2e_start_program "$VORLIX" LD_PRELOAD="$PROBE" VORLIX_E2E_BOXES="$E2E_WORK/message-boxes.txt" \
    "${PROGRAM_ENV[@]}"
}

# ------------------------------------------------------------------ helpers

boxes_seen() { [[ -s "$E2E_WORK/message-boxes.txt" ]] && wc -l <"$E2E_WORK/message-boxes.txt" || echo 0; }
no_error_box() { [[ "$(boxes_seen)" -eq 0 ]]; }

# error_box_then_ok TEXT: waits for the error box, checks that the probe's
# newest record is a critical box titled "vorlix" with TEXT, and closes it.
error_box_then_ok() {
  local before=$1 text=$2 expected actual
  e2e_wait_dialog "the error box \"$text\""
  e2e_wait_for 10 "the probe's record of the error box" e2e_poll_boxes_after "$before"
  expected=$(printf '3\t%s\t%s' "$E2E_ERROR_BOX_TITLE" "$text")
  actual=$(tail -n 1 "$E2E_WORK/message-boxes.txt" | cut -f1-3)
  [[ "$actual" == "$expected" ]] || {
    e2e_say "newest message box: $(printf '%q' "$actual")"
    return 1
  }
  xdotool windowfocus --sync "$E2E_DIALOG" key Return
  e2e_wait_for 10 "the error box to close on Return" e2e_no_other_window
}
e2e_poll_boxes_after() { (($(boxes_seen) > $1)); }

# log_after_is FROM TEXT: the box received exactly TEXT after log line FROM.
log_after_is() {
  [[ "$(awk -v from="$1" 'NR > from { printf "%s ", $3 }' "$E2E_WORK/boxsim.log")" == "$(e2e_hex "$2") " ]]
}

# stored_is_prefix_of FILE: the image the box stored is a non-empty part of
# FILE from its start, shorter than FILE.
stored_is_prefix_of() {
  local size
  size=$(stat -c %s "$E2E_WORK/image.out")
  ((size > 0 && size < $(stat -c %s "$1"))) && cmp -s -n "$size" "$E2E_WORK/image.out" "$1"
}

port_open() { e2e_holds_port "$E2E_VORLIX_PID"; }

# start_download FILE: "dl", FILE in the dialog; sets DL_FROM to the log
# line after the command ("dl 800000\r").
start_download() {
  local from
  from=$(e2e_log_lines)
  e2e_click Button2
  e2e_choose_file "$1"
  e2e_wait_log_bytes 20 "$from" 'dl 800000\r'
  DL_FROM=$((E2E_AT + 9))
}

# quit_in_time [held]: "Beenden"; the program must end with status 0
# within the bound, showing no further message box. Prints the time it
# took. With "held" the program is stopped (SIGSTOP) before the click and
# let go after it, so the click waits in its queue and is handled at the
# program's next event pass, wherever that comes; the time counts from the
# release.
quit_in_time() {
  local boxes start took
  boxes=$(boxes_seen)
  [[ "${1:-}" == held ]] && kill -STOP "$E2E_VORLIX_PID"
  start=$EPOCHREALTIME
  e2e_click Beenden
  if [[ "${1:-}" == held ]]; then
    xdotool sync 2>/dev/null
    sleep 0.3
    start=$EPOCHREALTIME
    kill -CONT "$E2E_VORLIX_PID"
  fi
  e2e_wait_program_exit 60
  took=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f", b - a }')
  e2e_say "the program ended ${took}s after \"Beenden\""
  check "\"Beenden\" ends the program with exit status 0" [ "$E2E_VORLIX_STATUS" -eq 0 ]
  check "\"Beenden\" ended the program within ${EXIT_BOUND_SECONDS}s (took ${took}s)" \
    awk -v t="$took" -v bound="$EXIT_BOUND_SECONDS" 'BEGIN { exit !(t < bound) }'
  check "no message box came up on the way out" [ "$(boxes_seen)" -eq "$boxes" ]
}

# ------------------------------------------------------------------ file

file_rewritten_and_truncated() {
  local size=98304
  head -c "$size" /dev/urandom >"$E2E_WORK/original.bin"
  head -c "$size" /dev/urandom >"$E2E_WORK/other.bin"
  cp "$E2E_WORK/original.bin" "$E2E_WORK/image.bin"
  touch -d '2001-01-01' "$E2E_WORK/image.bin"
  rm -f "$E2E_WORK/image.out"
  start_download "$E2E_WORK/image.bin"
  e2e_wait_for 30 "2000 image bytes at the box" e2e_log_reached $((DL_FROM + 2000))
  cp "$E2E_WORK/other.bin" "$E2E_WORK/image.bin" # rewritten in place, as cp does
  e2e_wait_for 30 "4000 image bytes at the box" e2e_log_reached $((DL_FROM + 4000))
  truncate -s 1000 "$E2E_WORK/image.bin"
  # Judged by what crossed the line, not by the image the box stored: the
  # box ends an image on a 300 ms gap, which a busy machine can make.
  e2e_wait_for 60 "the box to receive $size image bytes" received_image_above $((size - 1))
  e2e_wait_for 30 "the box to store the image" test -s "$E2E_WORK/image.out"
  sleep 1
  check "the box received exactly the file as it was when the transfer started" \
    received_image_is "$E2E_WORK/original.bin"
  check "no error box for a file changed after it was read" no_error_box
}

close_and_open_at_once() {
  local boxes
  head -c 65536 /dev/urandom >"$E2E_WORK/image2.bin"
  rm -f "$E2E_WORK/image.out"
  boxes=$(boxes_seen)
  start_download "$E2E_WORK/image2.bin"
  e2e_wait_for 30 "2000 image bytes at the box" e2e_log_reached $((DL_FROM + 2000))
  # Both clicks wait in the program's queue while it is held, so the event
  # pass after its next byte handles both: the line is closed and open
  # again before the transfer looks at it.
  kill -STOP "$E2E_VORLIX_PID"
  e2e_click Button6
  e2e_click Button5
  xdotool sync 2>/dev/null
  sleep 0.3
  kill -CONT "$E2E_VORLIX_PID"
  check "\"schließen\"+\"öffnen\" during the transfer end it with \"TransmitCommChar function failed (win error code: 9)\"" \
    error_box_then_ok "$boxes" 'TransmitCommChar function failed (win error code: 9)'
  check "the port is open again (\"öffnen\" was handled in the same pass)" port_open
  e2e_wait_for 30 "the box to store the partial image" test -s "$E2E_WORK/image.out"
  check "the box's copy is a clean first part of the file (no hole, nothing after it)" \
    stored_is_prefix_of "$E2E_WORK/image2.bin"
  # The box took the stop as the end of its image, and what the stream still
  # sent before the close reached its console as a line of text: a carriage
  # return ends that line, so the next command starts on a fresh one.
  local left top width height
  read -r left top width height <<<"${E2E_CONTROL[Panel1]:-16 80 562 298}"
  xdotool mousemove --window "$E2E_WIN" $((left + width / 2)) $((top + height / 2)) click 1
  xdotool key Return
  sleep 1
}

# refused_as_image PATH: "dl" with PATH: the open error, and nothing after
# the command reaches the box.
refused_as_image() {
  local boxes from
  boxes=$(boxes_seen)
  from=$(e2e_log_lines)
  start_download "$1"
  check "$1 is refused: \"Datei $1 kann nicht geöffnet werden. Keine reguläre Datei.\"" \
    error_box_then_ok "$boxes" "Datei $1 kann nicht geöffnet werden. Keine reguläre Datei."
  sleep 0.5
  check "for $1 the box received \"dl 800000\\r\" and nothing else" log_after_is "$from" 'dl 800000\r'
  e2e_wait_for 20 "the box to give up waiting for the image" report_count_above "$empties" \
    'dl: received 0 bytes'
  empties=$((empties + 1))
}
empties=0

# report_count_above N TEXT: the receive log (through the report) holds
# TEXT more than N times.
report_count_above() {
  e2e_copy_report && (($(grep -o -F -- "$2" "$E2E_WORK/report.txt" | wc -l) > $1))
}

scenario_file() {
  setup
  e2e_step_open
  e2e_step_command Button1 'baud 115200' switch
  file_rewritten_and_truncated
  close_and_open_at_once
  mkfifo "$E2E_WORK/image.fifo"
  refused_as_image "$E2E_WORK/image.fifo"
  refused_as_image /dev/zero
  # /proc/self/status through a link beside the other files: the dialog's
  # name completer pops up less on the way there than on /proc.
  ln -s /proc/self/status "$E2E_WORK/status"
  refused_as_image "$E2E_WORK/status"
  quit_in_time
}

# ------------------------------------------------------------------ queries

# focus_view: a click into the terminal view gives it the keyboard.
focus_view() {
  local left top width height
  read -r left top width height <<<"${E2E_CONTROL[Panel1]:-16 80 562 298}"
  xdotool mousemove --window "$E2E_WIN" $((left + width / 2)) $((top + height / 2)) click 1
}

# ask_size: types "tty" in the view; the box asks the terminal and reports
# the answers it read. The box waits for them up to 20 s, so a busy machine
# cannot fail this while a program that does not answer does.
ask_size() {
  local from
  from=$(e2e_log_lines)
  focus_view
  xdotool type --delay 50 'tty'
  xdotool key Return
  e2e_wait_for 40 "the box's report of what the terminal answered" report_count_above "$asked" \
    'tty: ESC[?'
  asked=$((asked + 1))
  check "the box read the view's size, 21 rows and 80 columns, and a VT100's attributes" \
    report_count_above $((asked - 1)) $'ESC[21;80R after '
  check "... each whole, in the order asked" \
    e2e_report_has $': 21 rows, 80 columns\r\ntty: ESC[?1;2c after '
  check "the box received \"tty\" and the two answers, nothing else" \
    log_after_is "$from" 'tty\r\x1b[21;80R\x1b[?1;2c'
}
asked=0

# The box ends the image after 3 s without a byte (not the usual 300 ms):
# a busy machine can pause the line for a few hundred milliseconds, which
# must not cut the image in two, while an answer sent into it still shows.
scenario_queries() {
  setup --answer-wait-ms 20000 --dl-query-flood 16384 --idle-ms 3000
  e2e_step_open
  ask_size
  e2e_step_command Button1 'baud 115200' switch
  head -c 65536 /dev/urandom >"$E2E_WORK/image.bin"
  rm -f "$E2E_WORK/image.out"
  start_download "$E2E_WORK/image.bin"
  e2e_wait_for 60 "the box to store the image" test -s "$E2E_WORK/image.out"
  check "the box asked during the download (and the program saw it)" \
    e2e_report_has $'dl: loading image to 0x800000\r\n\e[c\e[>c\e[5n\e[6n'
  check "the box stored the image byte for byte: no answer went into it" \
    cmp "$E2E_WORK/image.bin" "$E2E_WORK/image.out"
  sleep 1
  check "the box received the image and nothing after it" \
    [ "$(e2e_log_lines)" -eq $((DL_FROM + 65536)) ]
  e2e_wait_for 20 "the box's answer to the download" e2e_report_has 'dl: received 65536 bytes'
  ask_size
  check "no error box" no_error_box
  quit_in_time
}

# ------------------------------------------------------------------ queryflood

# cpu_ticks PID: the processor time PID has used so far, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# program_idle: the program has used no processor time for 200 ms: it has
# shown everything the box sent and sends nothing any more.
program_idle() {
  local before
  before=$(cpu_ticks "$E2E_VORLIX_PID")
  sleep 0.2
  [[ "$(cpu_ticks "$E2E_VORLIX_PID")" == "$before" ]]
}

burst_sent() { grep -q '^QUERIES 100000 sent' "$E2E_WORK/boxsim.out"; }

# A box that floods 100,000 queries (ESC[6n ESC[c ESC[5n in turn, 433 KB,
# as fast as the pty takes them) and reads nothing at all. The answers,
# about 570 KB, have nowhere to go: the program answers only what the
# line can carry, drops the rest, and says nothing about it (the box asked,
# the user did nothing). Its peak memory must stay far below what keeping
# something per query would take: the bound, 16 MiB, is 160 bytes a query,
# where a queued answer, event or copy of the input per query costs more;
# the run prints the growth it saw.
scenario_queryflood() {
  local base peak
  setup --query-burst 100000 --stop-reading-after 0
  base=$(peak_kib)
  e2e_click Button5
  e2e_wait_for 60 "the box to send its 100,000 queries" burst_sent
  e2e_wait_for 120 "the program to show them all" program_idle
  peak=$(peak_kib)
  e2e_say "peak memory (VmHWM): ${base} KiB before the flood, ${peak} KiB after"
  check "the flood raised the peak memory by less than 16 MiB" [ $((peak - base)) -lt 16384 ]
  check "no error box: answers that do not fit are dropped quietly" no_error_box
  check "the box read nothing" [ "$(e2e_log_lines)" -eq 0 ]
  quit_in_time
}

# ------------------------------------------------------------------ stalled

# program_waits: the program has used no processor time for 100 ms: its
# transfer no longer fills the line's buffer but waits for room.
program_waits() {
  local before
  before=$(cpu_ticks "$E2E_VORLIX_PID")
  sleep 0.1
  [[ "$(cpu_ticks "$E2E_VORLIX_PID")" == "$before" ]]
}

# The box stops reading during a transfer. Each byte may wait up to 1.1 s
# for the line (the write time-out, after which the transfer would fail with
# "TransmitCommChar function failed"); "Beenden" clicked during that wait
# ends the program at once, without an error box. The program is held while
# the click is made, so a slow click on a busy machine still lands in the
# wait: the program then handles it before it looks at the time-out.
scenario_stalled() {
  local stop=3000
  setup --stop-reading-after "$stop"
  e2e_step_open
  head -c 65536 /dev/urandom >"$E2E_WORK/image.bin"
  start_download "$E2E_WORK/image.bin"
  e2e_wait_for 30 "the box to read its $stop bytes" e2e_log_reached "$stop"
  e2e_wait_for 10 "the transfer to wait for the line" program_waits
  quit_in_time held
  check "the box stopped reading at $stop bytes" [ "$(e2e_log_lines)" -eq "$stop" ]
  check "no error box at all" no_error_box
}

# ------------------------------------------------------------------ mapped

# The image part of what the box received: the bytes after the log line
# DL_FROM (the received file and the log count the same bytes).
received_image() { tail -c +$((DL_FROM + 1)) "$E2E_WORK/received.bin"; }
received_image_size() { received_image | wc -c; }
received_image_above() { (($(received_image_size) > $1)); }

# received_is_prefix_of FILE: the image the box received so far is a part of
# FILE from its start.
received_is_prefix_of() {
  local size
  size=$(received_image_size)
  ((size > 0)) && cmp -s -n "$size" <(received_image) "$1"
}

files_differ() { ! cmp -s "$1" "$2"; }
port_closed() { ! port_open; }
# past_or_box SIZE BOXES: the box received more than SIZE image bytes, or
# more than BOXES message boxes came up.
past_or_box() { received_image_above "$1" || (($(boxes_seen) > $2)); }

# A 70 MiB image (over 64 MiB) of which one page, at 1,056,768 (past the
# first MiB), is written through a shared mapping before the transfer and
# again, to the page already dirty, once the transfer runs: the second
# write changes neither the modification nor the change time. The box must
# get the first version there, or the program must stop with an error box;
# the box's copy is then checked up to past the page and the port closed.
scenario_mapped() {
  local size=$((70 * 1024 * 1024)) offset=1056768 writer boxes end
  [[ -x "${E2E_MAPPED_WRITER:-}" ]] || e2e_die "E2E_MAPPED_WRITER is not set to the mapped writer"
  setup
  e2e_step_open
  e2e_step_command Button1 'baud 115200' switch
  head -c "$size" /dev/urandom >"$E2E_WORK/image.bin"
  touch -d '2001-01-01' "$E2E_WORK/image.bin"
  e2e_spawn writer "$E2E_MAPPED_WRITER" "$E2E_WORK/image.bin" "$offset" \
    "$(head -c 4096 /dev/zero | tr '\0' 'M')" "$(head -c 4096 /dev/zero | tr '\0' 'A')" \
    >"$E2E_WORK/writer.out"
  e2e_wait_for 10 "the mapped writer's first write" grep -q '^FIRST$' "$E2E_WORK/writer.out"
  cp "$E2E_WORK/image.bin" "$E2E_WORK/original.bin"
  boxes=$(boxes_seen)
  start_download "$E2E_WORK/image.bin"
  e2e_wait_for 120 "2000 image bytes at the box" received_image_above 2000
  kill -USR1 "$writer"
  e2e_wait_for 10 "the mapped writer's second write" grep -q '^SECOND$' "$E2E_WORK/writer.out"
  check "the second write through the mapping changed the file" \
    files_differ "$E2E_WORK/image.bin" "$E2E_WORK/original.bin"
  # Some 95 s at 115200 bit/s, unless an error box ends the transfer first.
  e2e_wait_for 240 "the box to receive past the written page, or an error box" \
    past_or_box $((offset + 4096 + 1000)) "$boxes"
  check "the box received only bytes of the file as it was when the transfer started" \
    received_is_prefix_of "$E2E_WORK/original.bin"
  if (($(boxes_seen) > boxes)); then
    e2e_say "the program stopped the transfer with an error box"
    e2e_wait_dialog "the error box"
    xdotool windowfocus --sync "$E2E_DIALOG" key Return
    e2e_wait_for 10 "the error box to close on Return" e2e_no_other_window
  else
    e2e_click Button6
    e2e_wait_for 10 "the port to close" port_closed
    sleep 1
    check "after \"schließen\" too, the box holds only bytes of the first version" \
      received_is_prefix_of "$E2E_WORK/original.bin"
  fi
  if e2e_has_other_window; then
    xdotool windowfocus --sync "$(e2e_other_window)" key Return
  fi
  quit_in_time
}

# ------------------------------------------------------------------ slowfile

# The reads of the image file stall after its first 256 KiB, as on a hung
# file system (the preloaded shim marks the moment the first read stalls).
# The file dialog's own look at the file (its type) passes; the program's
# reading of the 8 MiB stalls.
# The window must stay alive: "Beenden" ends the program within the bound,
# and the box received nothing after "dl".
scenario_slowfile() {
  local from work="$OUTDIR/e2e-integrity-$SCENARIO"
  [[ -f "${E2E_SLOWREAD:-}" ]] || e2e_die "E2E_SLOWREAD is not set to the read shim"
  PROGRAM_ENV=(LD_PRELOAD="$PROBE:$E2E_SLOWREAD" VORLIX_E2E_SLOW_FILE="$work/image.bin"
    VORLIX_E2E_STALL_AFTER=262144 VORLIX_E2E_STALL_MARK="$work/stalled")
  setup
  head -c $((8 * 1024 * 1024)) /dev/urandom >"$E2E_WORK/image.bin"
  e2e_step_open
  from=$(e2e_log_lines)
  start_download "$E2E_WORK/image.bin"
  e2e_wait_for 30 "the program's read of the image to stall" test -e "$E2E_WORK/stalled"
  sleep 0.5
  quit_in_time
  check "the box received \"dl 800000\\r\" and nothing else" log_after_is "$from" 'dl 800000\r'
}

SECONDS=0
# ------------------------------------------------------------------ wire

# The bar's records (the probe writes one per tooltip change): the bar's
# text of the newest one.
last_bar_text() { tail -n 1 "$E2E_WORK/bar.txt" 2>/dev/null | cut -f2; }
bar_text_is() { [[ "$(last_bar_text)" == "$1" ]]; }
bar_says_stopped() { [[ "$(last_bar_text)" == "gestoppt nach "* ]]; }
# The highest rate any tooltip told, in bytes a second.
highest_bar_rate() {
  grep -o 'Rate: [0-9.]* Bytes/s' "$E2E_WORK/bar.txt" | tr -d . | awk '$2 > m { m = $2 } END { print m + 0 }'
}
received_image_is() { cmp -s <(received_image) "$1"; }
bar_setup() { PROGRAM_ENV=(VORLIX_E2E_BAR="$OUTDIR/e2e-integrity-$SCENARIO/bar.txt"); }

scenario_wire() {
  local size=60000 boxes stopped received
  bar_setup
  setup
  e2e_step_open
  e2e_step_command Button1 'baud 115200' switch
  head -c "$size" /dev/urandom >"$E2E_WORK/image.bin"
  start_download "$E2E_WORK/image.bin"
  e2e_wait_for 60 "the bar to say \"fertig\"" bar_text_is fertig
  e2e_click Button6
  e2e_wait_for 10 "the port to close" port_closed
  sleep 1
  check "\"schließen\" right after \"fertig\": the box has the whole image" \
    received_image_is "$E2E_WORK/image.bin"
  e2e_say "the highest rate the tooltip told: $(highest_bar_rate) Bytes/s (the line carries 11520)"
  check "the tooltip's rate never exceeded the line's (11520 Bytes/s at 115200)" \
    [ "$(highest_bar_rate)" -le 11520 ]
  check "no error box for a finished transfer" no_error_box

  e2e_step_open
  head -c "$size" /dev/urandom >"$E2E_WORK/image2.bin"
  boxes=$(boxes_seen)
  start_download "$E2E_WORK/image2.bin"
  e2e_wait_for 60 "20000 image bytes at the box" received_image_above 20000
  e2e_click Button6
  check "\"schließen\" mid-transfer ends it with \"TransmitCommChar function failed (win error code: 9)\"" \
    error_box_then_ok "$boxes" 'TransmitCommChar function failed (win error code: 9)'
  e2e_wait_for 10 "the bar to say where it stopped" bar_says_stopped
  sleep 1
  stopped=$(last_bar_text | tr -dc 0-9)
  received=$(received_image_size)
  e2e_say "the bar: \"$(last_bar_text)\"; the box received $received image bytes"
  check "\"gestoppt nach N Bytes\" agrees with the box within 128 bytes" \
    awk -v a="$stopped" -v b="$received" 'BEGIN { d = a - b; exit !(d <= 128 && d >= -128) }'
  check "what the box received is a clean start of the image" received_is_prefix_of "$E2E_WORK/image2.bin"
  quit_in_time
}

# ------------------------------------------------------------------ paste

scenario_paste() {
  local size=60000 left top width height
  [[ -x "${E2E_MUTE_OWNER:-}" ]] || e2e_die "E2E_MUTE_OWNER is not set to the mute clipboard owner"
  bar_setup
  setup --image-size "$size" --dl-wait-ms "$E2E_SHORT_IMAGE_MS" # the stored image is judged
  e2e_spawn owner "$E2E_MUTE_OWNER" >"$E2E_WORK/owner.out"
  e2e_wait_for 10 "the mute owner to own the clipboard" grep -q '^OWNER$' "$E2E_WORK/owner.out"
  e2e_step_open
  e2e_step_command Button1 'baud 115200' switch
  head -c "$size" /dev/urandom >"$E2E_WORK/image.bin"
  rm -f "$E2E_WORK/image.out"
  start_download "$E2E_WORK/image.bin"
  e2e_wait_for 60 "5000 image bytes at the box" received_image_above 5000
  read -r left top width height <<<"${E2E_CONTROL[Panel1]:-16 80 562 298}"
  xdotool mousemove --window "$E2E_WIN" $((left + width / 2)) $((top + height / 2)) click 1
  xdotool key ctrl+shift+v key shift+Insert click 2
  e2e_wait_for 60 "the bar to say \"fertig\"" bar_text_is fertig
  e2e_wait_for 30 "the box to store the image" test -s "$E2E_WORK/image.out"
  check "the box stored the whole image: the refused pastes never paused the stream" \
    cmp -s "$E2E_WORK/image.out" "$E2E_WORK/image.bin"
  sleep 1
  check "the box received the image and nothing after it" received_image_is "$E2E_WORK/image.bin"
  check "no error box" no_error_box
  quit_in_time
}

# ------------------------------------------------------------------ slowline

E2E_CONTROL[ComComboBox2]="96 32 81 21" # the rate picker, as the design places it

# quit_judged_by_own_time: "Beenden" (quit_in_time), then the program's own
# shutdown, as the preloaded probe measured it from the window's close
# event to the process's exit, less the time its main thread waited for a
# processor meanwhile (the kernel's scheduler statistics): what a busy
# machine adds is taken out, what the program waits for itself (a sleep, a
# thread it joins, a time-out) stays in. The bound is a second.
quit_judged_by_own_time() {
  local took waited own
  quit_in_time
  e2e_wait_for 10 "the probe's record of the shutdown" test -s "$E2E_WORK/shutdown.txt"
  read -r took waited <"$E2E_WORK/shutdown.txt"
  own=$((took - waited))
  e2e_say "the shutdown took ${took} ms, ${waited} ms of it waiting for a processor: ${own} ms its own"
  check "the program's own shutdown took less than a second (${own} ms)" [ "$own" -lt 1000 ]
}

# rates_in_log FROM TO: the box rates the log names for lines FROM..TO.
rates_in_log() { awk -v a="$1" -v b="$2" 'NR >= a && NR <= b { print $2 }' "$E2E_WORK/boxsim.log" | sort -u; }

# At 110 baud every byte is 91 ms of line and the engine's queue holds
# 11.6 s of it: "Beenden" must wait neither for the line nor more than
# once for the engine.
scenario_slowline() {
  PROGRAM_ENV=(VORLIX_E2E_SHUTDOWN="$OUTDIR/e2e-integrity-$SCENARIO/shutdown.txt")
  setup --rate 110
  e2e_click ComComboBox2 # the list drops down at 9600; six up is 110
  sleep 0.5
  xdotool key Up Up Up Up Up Up Return
  e2e_click Button5
  e2e_wait_for 10 "the port to open" port_open
  head -c 2048 /dev/urandom >"$E2E_WORK/image.bin"
  start_download "$E2E_WORK/image.bin"
  check "the box received \"dl 800000\\r\" at 110 baud" [ "$(rates_in_log $((DL_FROM - 9)) "$DL_FROM")" == 110 ]
  e2e_wait_for 30 "the first image bytes at the box" e2e_log_reached $((DL_FROM + 3))
  quit_judged_by_own_time
  check "no error box at all" no_error_box
}

# ------------------------------------------------------------------ mute, huge

NOTE_NO_ANSWER='Die Zwischenablage antwortet nicht: nichts eingefügt'
NOTE_TOO_LONG='Der Text in der Zwischenablage ist zu lang zum Einfügen: höchstens 65536 Zeichen'

notes_setup() { PROGRAM_ENV=(VORLIX_E2E_NOTES="$OUTDIR/e2e-integrity-$SCENARIO/notes.txt"); }
notes_seen() { [[ -s "$E2E_WORK/notes.txt" ]] && wc -l <"$E2E_WORK/notes.txt" || echo 0; }
notes_after() { (($(notes_seen) > $1)); }
last_note_is() { [[ "$(tail -n 1 "$E2E_WORK/notes.txt" | cut -f1)" == "$1" ]]; }
log_unchanged_since() { [[ "$(e2e_log_lines)" -eq "$1" ]]; }
# The program's peak resident memory (VmHWM) in KiB.
peak_kib() { awk '/^VmHWM:/ { print $2 }' "/proc/$E2E_VORLIX_PID/status"; }

# paste_note_is TEXT: Ctrl+Shift+V in the terminal view; the next note the
# window shows says TEXT. Prints how long the note took.
paste_note_is() {
  local notes start took left top width height
  read -r left top width height <<<"${E2E_CONTROL[Panel1]:-16 80 562 298}"
  xdotool mousemove --window "$E2E_WIN" $((left + width / 2)) $((top + height / 2)) click 1
  notes=$(notes_seen)
  start=$EPOCHREALTIME
  xdotool key ctrl+shift+v
  e2e_wait_for 30 "a note after Ctrl+Shift+V" notes_after "$notes"
  took=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f", b - a }')
  e2e_say "the note came ${took}s after Ctrl+Shift+V: \"$(tail -n 1 "$E2E_WORK/notes.txt" | cut -f1)\""
  check "the note says \"$1\"" last_note_is "$1"
}

scenario_mute() {
  local from
  [[ -x "${E2E_MUTE_OWNER:-}" ]] || e2e_die "E2E_MUTE_OWNER is not set to the mute clipboard owner"
  notes_setup
  setup
  e2e_step_open  # (its report goes to the clipboard: the owner comes after)
  e2e_spawn owner "$E2E_MUTE_OWNER" >"$E2E_WORK/owner.out"
  e2e_wait_for 10 "the mute owner to own the clipboard" grep -q '^OWNER$' "$E2E_WORK/owner.out"
  from=$(e2e_log_lines)
  paste_note_is "$NOTE_NO_ANSWER"
  check "nothing reached the box from the paste" log_unchanged_since "$from"
  xdotool key ctrl+shift+v type --delay 20 'ok'  # keys while the read is pending
  e2e_wait_log_bytes 20 "$from" 'ok'
  check "the keys typed during the pending paste, and nothing else, reached the box" \
    log_after_is "$from" 'ok'
  check "no error box" no_error_box
  xdotool key ctrl+shift+v  # "Beenden" while this read is pending
  quit_in_time
}

scenario_huge() {
  local from base peak
  notes_setup
  setup
  e2e_step_open
  head -c $((50 << 20)) /dev/zero | tr '\0' 'x' >"$E2E_WORK/huge.txt"
  e2e_spawn owner xclip -selection clipboard -i -quiet "$E2E_WORK/huge.txt" \
    >"$E2E_WORK/owner.out" 2>&1
  e2e_wait_for 30 "xclip to own the clipboard" grep -q '^Waiting for selection requests' \
    "$E2E_WORK/owner.out"
  base=$(peak_kib)
  from=$(e2e_log_lines)
  paste_note_is "$NOTE_TOO_LONG"
  sleep 1
  check "nothing reached the box" log_unchanged_since "$from"
  peak=$(peak_kib)
  e2e_say "peak memory (VmHWM): ${base} KiB before the paste, ${peak} KiB after; the clipboard held 51200 KiB"
  check "the paste raised the peak memory by less than a quarter of the clipboard's size" \
    [ $((peak - base)) -lt 12800 ]
  check "no error box" no_error_box
  quit_in_time
}

# ------------------------------------------------------------------ flood

scenario_flood() {
  local start took
  setup --escape-flood
  e2e_click Button5
  e2e_wait_for 10 "the port to open" port_open
  sleep 2
  start=$EPOCHREALTIME
  e2e_click Button6
  e2e_wait_for 30 "the port to be released" port_closed
  took=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f", b - a }')
  e2e_say "the port was released ${took}s after \"schließen\" during the flood"
  check "\"schließen\" released the port within ${EXIT_BOUND_SECONDS}s (took ${took}s)" \
    awk -v t="$took" -v bound="$EXIT_BOUND_SECONDS" 'BEGIN { exit !(t < bound) }'
  e2e_click Button5
  e2e_wait_for 10 "the port to open again" port_open
  sleep 2
  quit_in_time
}

case "$SCENARIO" in
  file) scenario_file ;;
  slowline) scenario_slowline ;;
  wire) scenario_wire ;;
  paste) scenario_paste ;;
  flood) scenario_flood ;;
  mute) scenario_mute ;;
  huge) scenario_huge ;;
  queries) scenario_queries ;;
  queryflood) scenario_queryflood ;;
  stalled) scenario_stalled ;;
  mapped) scenario_mapped ;;
  slowfile) scenario_slowfile ;;
  *) e2e_die "unknown scenario $SCENARIO" ;;
esac
e2e_say "PASSED: all $CHECKS checks in ${SECONDS}s"

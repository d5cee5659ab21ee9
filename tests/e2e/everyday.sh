#!/usr/bin/env bash
# A first-time user's session, black-box: the built program on a virtual
# display, its default port ttyS0 played by the box simulator (a pty bound
# over /dev/ttyS0 in a private mount namespace, see drive.sh), driven with
# keys and mouse. It checks that
#  - the keyboard starts on "Beenden" (keypad Enter there ends the program),
#    and the options Qt would take from a command line have no effect;
#  - the box's answer to "baud 115200" reaches the report (it arrives while
#    the rate switch waits, before the port is closed);
#  - Tab goes to the box, Ctrl+Tab leaves the console, Enter presses the
#    focused button;
#  - a dragged selection reaches the primary selection and, by Ctrl+Shift+C,
#    the clipboard, sending nothing; Ctrl+Shift+V sends the clipboard to the
#    box byte-exact (Windows-1252, CR line ends);
#  - the progress bar's tooltip tells the bytes sent of the total, the rate
#    achieved and the time left during a transfer, a few times a second,
#    and the bar says "fertig" at the end;
#  - Qt's own texts are German on a German desktop (the file dialog);
#  - an error box names the device and the system's reason below its text,
#    and for a refused permission the remedy.
# Message boxes and tooltips are read by a probe preloaded into the program
# (ProgramProbe.cpp). It stops at the first failed check.
#
# Usage: everyday.sh VORLIX BOXSIM PROBE WORKDIR
set -uo pipefail
export LC_ALL=C

source "$(dirname "${BASH_SOURCE[0]}")/drive.sh"
E2E_NAME=everyday
(($# == 4)) || e2e_die "usage: everyday.sh VORLIX BOXSIM PROBE WORKDIR"
e2e_enter_namespace "$0" "$@"

VORLIX=$1 BOXSIM=$2 PROBE=$3 WORKDIR=$4
IMAGE_SIZE=131072 # at 115200 baud about 11 s: the tooltip changes many times
IMAGE_SIZE_TEXT=131.072
# The terminal view's client position (Panel1 at 16,80, the view 1,1 in it).
TERM_LEFT=17 TERM_TOP=81
# Qt's options that must have no effect: a caption and a mirrored layout.
QT_OPTIONS=(-qwindowtitle Falsch -reverse)
GERMAN=(LC_ALL=de_DE.UTF-8 LANG=de_DE.UTF-8 LANGUAGE=de)

e2e_on_failure() {
  local file
  for file in boxes.txt bar.txt; do
    [[ -s "$E2E_WORK/$file" ]] || continue
    e2e_say "$file:"
    sed 's/^/    /' "$E2E_WORK/$file" >&2
  done
}

# ------------------------------------------------------------------ setup

setup() {
  e2e_init everyday "$WORKDIR"
  export HOME="$E2E_WORK/home" XDG_CONFIG_HOME="$E2E_WORK/home/.config" XDG_RUNTIME_DIR="$E2E_WORK/run"
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  head -c "$IMAGE_SIZE" /dev/urandom >"$E2E_WORK/image.bin"
  # At a real-time priority where allowed, so a busy machine cannot keep the
  # simulator from reading a command before the rate switch closes the line
  # (the close discards what is still in flight).
  local priority=()
  if chrt -f 1 true 2>/dev/null; then priority=(chrt -f 1); fi
  # The image's size told, so a busy machine that stalls the sender cannot
  # make the box end the image early (see e2e_step_download).
  e2e_start_boxsim "${priority[@]}" "$BOXSIM" --log "$E2E_WORK/boxsim.log" --image-out "$E2E_WORK/image.out" \
    --image-size "$IMAGE_SIZE" --dl-wait-ms "$E2E_SHORT_IMAGE_MS"
  e2e_bind_port ttyS0 "$E2E_PTY"
  e2e_start_display
}

# start_program [PREFIX...] -- [NAME=VALUE...]: starts the program with
# Qt's options on its command line, the probe preloaded, and the variables
# given; PREFIX (a command such as setpriv ...) runs it. Sets what
# e2e_start_program sets.
start_program() {
  local prefix=()
  while (($#)) && [[ $1 != -- ]]; do
    prefix+=("$1")
    shift
  done
  shift
  : >"$E2E_WORK/boxes.txt"
  : >"$E2E_WORK/bar.txt"
  e2e_spawn E2E_VORLIX_PID "${prefix[@]}" env LD_PRELOAD="$PROBE" \
    VORLIX_E2E_BOXES="$E2E_WORK/boxes.txt" VORLIX_E2E_BAR="$E2E_WORK/bar.txt" "$@" \
    "$VORLIX" "${QT_OPTIONS[@]}" >"$E2E_WORK/vorlix.log" 2>&1
  e2e_wait_for 30 "the window \"$E2E_WINDOW_TITLE\" (the caption Qt was offered is ignored)" \
    e2e_find_main_window
  local WINDOW X Y WIDTH HEIGHT SCREEN
  eval "$(xdotool getwindowgeometry --shell "$E2E_WIN")"
  E2E_WIN_X=$X E2E_WIN_Y=$Y E2E_WIN_W=$WIDTH E2E_WIN_H=$HEIGHT
  e2e_say "program (pid $E2E_VORLIX_PID) shows window $E2E_WIN at $X,$Y"
}

quit_program() {
  e2e_click Beenden
  e2e_wait_program_exit 30
}

pty_ok() { e2e_is_pty_node /dev/ttyS0 && e2e_same_node /dev/ttyS0 "$E2E_PTY"; }

# key KEYS...: keys to the main window, which is given the focus first.
key() {
  xdotool windowfocus --sync "$E2E_WIN" 2>/dev/null
  xdotool key --delay 30 "$@"
}

# A point of the terminal view: column and row of a character cell of
# about 7 x 13 pixels; only needs to fall inside the cell's row.
term_point() { echo $((TERM_LEFT + 7 * $1 + 3)) $((TERM_TOP + 13 * $2 + 6)); }

log_bytes_after() {
  local from=$1
  shift
  e2e_log_has "$from" "$@"
}

# ------------------------------------------------------------------ 2: the first key

first_key_presses_beenden() {
  start_program -- "${GERMAN[@]}"
  check "Qt's -qwindowtitle is ignored: the window has the design's caption" \
    [ "$(xdotool getwindowname "$E2E_WIN")" == "$E2E_WINDOW_TITLE" ]
  key KP_Enter
  check "at start the focus is on \"Beenden\": keypad Enter ends the program" e2e_poll 10 e2e_program_ended
  wait "$E2E_VORLIX_PID"
  check "... with exit status 0" [ $? -eq 0 ]
  check "and nothing reached the box" [ ! -s "$E2E_WORK/boxsim.log" ]
}

# ------------------------------------------------------------------ 9 and 11: a transfer at 115200

# bar_records_ok: the tooltips the probe saw during the transfer read
# "N von 131.072 Bytes gesendet\nRate: R Bytes/s\nRestzeit: H:MM:SS",
# with N rising, the bar's text the matching percentage, R the bytes sent
# over the time since one start for all (each record's time less N / R
# names the start its rate was taken from: none earlier than the first
# record's by more than 3 % of the time since then plus 20 ms; that first
# start no later than the first tooltip and at most 5 s earlier), R never
# above the line's 11520 Bytes/s, the time left what is still to send at R
# (within 1 s); at most 5 changes in any whole second; the last record says
# "fertig". (A record's time is when the window showed it, on a busy
# machine later than when the engine counted its bytes: lateness only moves
# a record's start later, so only an earlier one is a fault - a rate below
# what was sent.) (A pty takes some
# 60 KiB at once where a UART queue takes 128 bytes, and then lets the
# program write only in bursts about a second apart, so neither the rate
# nor how often the tooltip changes is compared with the line's.)
bar_records_ok() {
  awk -F'\t' -v total="$IMAGE_SIZE" -v totalText="$IMAGE_SIZE_TEXT" '
    function num(s) { gsub(/\./, "", s); return s + 0 }
    function secs(s,  p) { split(s, p, ":"); return p[1] * 3600 + p[2] * 60 + p[3] }
    function off(a, b) { return a > b ? a - b : b - a }
    {
      n++; last = $0; lastText = $2
      perSecond[int($1 / 1000)]++
      if ($3 ~ /^fertig/) next
      if (split($3, part, /\\n/) != 3 || part[1] !~ /^[0-9.]+ von [0-9.]+ Bytes gesendet$/ ||
          part[2] !~ /^Rate: [0-9.]+ Bytes\/s$/ || part[3] !~ /^Restzeit: /) {
        bad = bad "\n unexpected tooltip: " $3; next
      }
      split(part[1], words, " "); split(part[2], rateWords, " ")
      sent = num(words[1]); rate = num(rateWords[2]); left = substr(part[3], 11)
      if (running++ == 0) first = $1
      if (words[3] != totalText) bad = bad "\n total is " words[3]
      if (sent < prev) bad = bad "\n bytes went back: " $3
      prev = sent
      if ($2 != int(sent * 100 / total) " %") bad = bad "\n bar text " $2 " for " sent " bytes"
      if (rate > 11520) bad = bad "\n rate " rate " above the line rate"
      if (sent > 0 && rate > 0) {
        from = $1 - sent * 1000 / rate
        if (!haveStart) {
          haveStart = 1; start = from
          if (start > first + 20 || start < first - 5000) bad = bad "\n start " start " ms for a first tooltip at " first
        }
        if ($1 - start >= 500) {
          rated++
          if (start - from > ($1 - start) * 0.03 + 20) bad = bad "\n rate " rate " for " sent " bytes at " $1 " ms: from " from ", not " start
          if (left == "unbekannt" || off(secs(left), (total - sent) / rate) > 1) bad = bad "\n time left " left " for " sent " bytes at " rate
        }
      }
    }
    END {
      for (s in perSecond) if (perSecond[s] > 5) bad = bad "\n " perSecond[s] " changes in second " s
      if (rated < 3) bad = bad "\n only " rated " tooltips with a measured rate"
      if (lastText != "fertig" || last !~ ("\tfertig: " totalText " Bytes in ")) bad = bad "\n last record: " last
      if (bad != "") { print "tooltips:" bad > "/dev/stderr"; exit 1 }
      printf "tooltips: %d while running, %d with a rate checked, last: %s\n", running, rated, last > "/dev/stderr"
    }' "$E2E_WORK/bar.txt"
}

transfer_at_115200() {
  e2e_step_download "$E2E_WORK/image.bin"
  check "Qt's file dialog is German on a German desktop (\"Öffnen\")" [ "$E2E_DIALOG_TITLE" == "Öffnen" ]
  check "the image reached the box whole" cmp -s "$E2E_WORK/image.bin" "$E2E_WORK/image.out"
  check "the bar's tooltip told bytes, total, rate and time left a few times a second; then \"fertig\"" \
    bar_records_ok
}

# ------------------------------------------------------------------ 1: the box's answer

baud_115_answer_in_report() {
  e2e_step_command Button1 'baud 115200' switch
  check "the box's echo of \"baud 115200\" and its answer, sent before the close, are in the report" \
    e2e_poll 20 e2e_report_has $'dbox2> baud 115200\r\n## Switch baudrate to 115200 bps and press ENTER ...\r\n'
}

# ------------------------------------------------------------------ 3: keys in the console

click_console() {
  local x y
  read -r x y <<<"$(term_point 10 3)"
  xdotool mousemove --window "$E2E_WIN" "$x" "$y" click 1
}

console_keys() {
  local from
  click_console
  from=$(e2e_log_lines)
  key Tab
  check "Tab in the console goes to the box" e2e_poll 10 log_bytes_after "$from" 09
  key BackSpace
  e2e_wait_log_bytes 10 "$from" '\t\b'
  echo -n before-ctrl-tab | xclip -selection clipboard -i -quiet &>/dev/null &
  local xclip=$!
  E2E_PIDS+=("$xclip")
  sleep 0.3
  key ctrl+Tab Return
  check "Ctrl+Tab leaves the console for \"Log in Zwischenablage kopieren\", Enter presses it" \
    e2e_poll 10 clipboard_is_report
}

clipboard_is_report() {
  e2e_clipboard "$E2E_WORK/clip.txt" && grep -q -- '------ Zusatzinformationen ------' "$E2E_WORK/clip.txt"
}

# ------------------------------------------------------------------ 8: copy and paste

# Drags from the start of the console's first row to the end of its last.
drag_over_console() {
  local x1 y1 x2 y2
  read -r x1 y1 <<<"$(term_point 0 0)"
  read -r x2 y2 <<<"$(term_point 79 20)"
  xdotool mousemove --window "$E2E_WIN" "$x1" "$y1" mousedown 1 \
    mousemove --window "$E2E_WIN" $(((x1 + x2) / 2)) $(((y1 + y2) / 2)) \
    mousemove --window "$E2E_WIN" "$x2" "$y2" mouseup 1
}

selection_has() { timeout 5 xclip -selection "$1" -o 2>/dev/null | grep -qF -- "$2"; }

copy_and_paste() {
  local before from
  from=$(e2e_log_lines)
  before=$(e2e_copy_report && printf '%s' "$E2E_REPORT_BODY")
  drag_over_console
  check "a drag over the console puts its text in the primary selection" \
    e2e_poll 10 selection_has primary '## Switch baudrate to 115200 bps'
  key ctrl+shift+c
  check "Ctrl+Shift+C copies the selection to the clipboard" \
    e2e_poll 10 selection_has clipboard '## Switch baudrate to 115200 bps'
  check "selecting and copying sent nothing to the box" [ "$(e2e_log_lines)" -eq "$from" ]
  e2e_copy_report
  check "selecting and copying left the receive log as it was" [ "$E2E_REPORT_BODY" == "$before" ]

  printf 'Gr\303\274\303\237e \342\202\254\nhelp\n' >"$E2E_WORK/paste.txt" # "Grüße €", "help" in UTF-8
  xclip -selection clipboard -i -quiet "$E2E_WORK/paste.txt" &>/dev/null &
  E2E_PIDS+=($!)
  sleep 0.3
  click_console
  from=$(e2e_log_lines)
  key ctrl+shift+v
  check "Ctrl+Shift+V sends the clipboard byte-exact as Windows-1252 with CR line ends" \
    e2e_poll 10 log_bytes_after "$from" 47 72 fc df 65 20 80 0d 68 65 6c 70 0d
  check "the box answered the pasted \"help\"" \
    e2e_poll 20 e2e_report_has $'commands: baud RATE, dl ADDRESS, chorus ADDRESS, tty, help\r\n'
}

# ------------------------------------------------------------------ 10: error boxes

# box_says TEXT DETAIL_PATTERN: the probe saw one message box, critical and
# titled "vorlix", with exactly TEXT and a detail matching DETAIL_PATTERN
# (an extended regular expression over the escaped line).
box_says() {
  local line icon title text detail
  line=$(cat "$E2E_WORK/boxes.txt")
  IFS=$'\t' read -r icon title text detail <<<"$line"
  [[ "$(wc -l <"$E2E_WORK/boxes.txt")" -eq 1 && "$icon" == 3 && "$title" == "$E2E_ERROR_BOX_TITLE" &&
    "$text" == "$1" ]] && grep -qE -- "$2" <<<"$detail" || {
    e2e_say "message boxes seen: $(printf '%q' "$line")"
    return 1
  }
}

close_box() {
  xdotool windowfocus --sync "$E2E_DIALOG" key Return
  e2e_wait_for 10 "the error box to close" e2e_no_other_window
}

port_held_by_another_program() {
  e2e_click Button6
  pty_ok || e2e_die "/dev/ttyS0 is no longer the pty: not locking it"
  e2e_spawn LOCKER_PID flock -x /dev/ttyS0 sleep 60
  sleep 0.5
  e2e_click Button5
  e2e_wait_dialog "the error box for a port another program holds"
  check "the box says \"Unable to open com port (win error code: 16)\" and below it the device and the reason" \
    box_says 'Unable to open com port (win error code: 16)' '^/dev/ttyS0: .+$'
  close_box
  kill "$LOCKER_PID"
  wait "$LOCKER_PID" 2>/dev/null
}

# Without the right to override file permissions (its capabilities
# dropped), root is refused a device node of mode 000 as anyone would be.
permission_refused() {
  pty_ok || e2e_die "/dev/ttyS0 is no longer the pty: not changing it"
  local mode
  mode=$(stat -c %a "$E2E_PTY")
  chmod 000 "$E2E_PTY"
  start_program setpriv --inh-caps=-all --bounding-set=-all -- "${GERMAN[@]}"
  e2e_click Button5
  e2e_wait_dialog "the error box for a port the user may not open"
  chmod "$mode" "$E2E_PTY"
  check "the box says \"Unable to open com port (win error code: 13)\"; below: device, reason, and the dialout group" \
    box_says 'Unable to open com port (win error code: 13)' '^/dev/ttyS0: .+\\n\\n.*Gruppe „dialout“.*neu anmelden\.$'
  close_box
  quit_program
}

# ------------------------------------------------------------------ the run

SECONDS=0
setup
first_key_presses_beenden
start_program -- "${GERMAN[@]}"
e2e_step_open
baud_115_answer_in_report
transfer_at_115200
console_keys
copy_and_paste
port_held_by_another_program
quit_program
check "the program ended with exit status 0" [ "$E2E_VORLIX_STATUS" -eq 0 ]
permission_refused
e2e_say "what the box received:"
e2e_log_summary >&2
e2e_say "PASSED: all $CHECKS checks in ${SECONDS}s"

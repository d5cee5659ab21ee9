#!/usr/bin/env bash
# A new user's first flash, black-box: the built program on a virtual
# display, driven as a user would. One scenario per run:
#   frame    under a window manager (openbox), on a 1024 x 600 screen the
#            whole frame (title bar, borders) is on the screen, at the design
#            position across and moved up just enough; on 1024 x 768 the frame
#            is at the design position; the window manager offers no maximise.
#   session  the box simulator on ttyS0 (a pty bound over /dev/ttyS0 in a
#            private mount namespace, see drive.sh), a German desktop, a home
#            folder of its own:
#             - the focus frame shows on "Beenden" from the start (pixels);
#             - "Log in Zwischenablage kopieren" says at the button how many
#               bytes it copied;
#             - a complete "dl" ends with "fertig"; a refused image after it
#               leaves the bar's text empty, not "fertig";
#             - while an image is sent (at 9600 baud), "chorus" and
#               "baud 115" say at the button why nothing happens;
#             - after the run, which used the file dialog, the home folder
#               holds no file.
# Notes, message boxes and the bar's texts are read by the probe preloaded
# into the program (ProgramProbe.cpp). It stops at the first failed check.
#
# Usage: first_flash.sh frame|session VORLIX BOXSIM PROBE WORKDIR
set -uo pipefail
export LC_ALL=C

source "$(dirname "${BASH_SOURCE[0]}")/drive.sh"
E2E_NAME=first_flash
(($# == 5)) || e2e_die "usage: first_flash.sh frame|session VORLIX BOXSIM PROBE WORKDIR"
[[ $1 == session ]] && e2e_enter_namespace "$0" "$@"

SCENARIO=$1 VORLIX=$2 BOXSIM=$3 PROBE=$4 WORKDIR=$5
GERMAN=(LC_ALL=de_DE.UTF-8 LANG=de_DE.UTF-8 LANGUAGE=de)
REFUSED='Während der Übertragung nicht möglich'
SMALL_SIZE=4096
BIG_SIZE=524288 # minutes at 9600 baud, stopped by "schließen"

e2e_on_failure() {
  local file
  for file in notes.txt boxes.txt bar.txt; do
    [[ -s "$E2E_WORK/$file" ]] || continue
    e2e_say "$file:"
    sed 's/^/    /' "$E2E_WORK/$file" >&2
  done
}

# start_program [NAME=VALUE...]: the program with the probe preloaded and
# those variables; sets what e2e_start_program sets.
start_program() {
  : >"$E2E_WORK/notes.txt"
  : >"$E2E_WORK/boxes.txt"
  : >"$E2E_WORK/bar.txt"
  e2e_start_program "$VORLIX" LD_PRELOAD="$PROBE" VORLIX_E2E_NOTES="$E2E_WORK/notes.txt" \
    VORLIX_E2E_BOXES="$E2E_WORK/boxes.txt" VORLIX_E2E_BAR="$E2E_WORK/bar.txt" "$@"
}

quit_program() {
  e2e_click Beenden
  e2e_wait_program_exit 30
}

# ------------------------------------------------------------------ frame

# frame_geometry: sets FRAME_LEFT FRAME_TOP FRAME_RIGHT FRAME_BOTTOM (one
# past the last pixel) from the window's client place and the frame
# extents the window manager gives it.
frame_geometry() {
  local extents l r t b X Y WIDTH HEIGHT
  extents=$(xprop -id "$E2E_WIN" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.* = //p')
  [[ -n "$extents" ]] || return 1
  IFS=', ' read -r l r t b <<<"$extents"
  read -r X Y WIDTH HEIGHT <<<"$(client_geometry)"
  FRAME_LEFT=$((X - l)) FRAME_TOP=$((Y - t)) FRAME_RIGHT=$((X + WIDTH + r)) FRAME_BOTTOM=$((Y + HEIGHT + b))
  FRAME_TITLE=$t
}

# client_geometry: the window's client area on the screen as "X Y WIDTH
# HEIGHT", as the X server has it (xwininfo's absolute position).
client_geometry() {
  xwininfo -id "$E2E_WIN" | awk -F: '
    /Absolute upper-left X/ { x = $2 + 0 }
    /Absolute upper-left Y/ { y = $2 + 0 }
    /^ *Width/ { w = $2 + 0 }
    /^ *Height/ { h = $2 + 0 }
    END { print x, y, w, h }'
}

# frame_at LEFT TOP: the frame's top-left corner is there (the program
# places the window again once the window manager has framed it).
frame_at() {
  frame_geometry && ((FRAME_LEFT == $1 && FRAME_TOP == $2))
}

frame_on() {
  local height=$1 expected_top
  e2e_init first_flash "$WORKDIR/$height"
  e2e_start_display "1024x${height}x24"
  e2e_start_window_manager
  start_program
  e2e_wait_for 10 "the window's frame extents" frame_geometry
  check "the window manager gave the window a title bar ($FRAME_TITLE px)" [ "$FRAME_TITLE" -gt 0 ]
  expected_top=$((FRAME_BOTTOM - FRAME_TOP)) # the frame's height
  if ((201 + expected_top <= height)); then expected_top=201; else expected_top=$((height - expected_top)); fi
  e2e_poll 10 frame_at 349 "$expected_top"
  frame_geometry
  e2e_say "1024 x $height: frame from $FRAME_LEFT,$FRAME_TOP to $FRAME_RIGHT,$FRAME_BOTTOM"
  check "1024 x $height: the frame's left edge is at the design's 349" [ "$FRAME_LEFT" -eq 349 ]
  check "1024 x $height: the frame's top is at $expected_top" [ "$FRAME_TOP" -eq "$expected_top" ]
  check "1024 x $height: the whole frame is on the screen" \
    [ "$FRAME_TOP" -ge 0 -a "$FRAME_BOTTOM" -le "$height" -a "$FRAME_RIGHT" -le 1024 ]
  check "1024 x $height: the window manager offers no maximise" allowed_actions_lack MAXIMIZE
  check "1024 x $height: ... but minimise and close" allowed_actions_have MINIMIZE CLOSE
  quit_program
  check "1024 x $height: \"Beenden\" (its row on the screen) ends the program" \
    [ "$E2E_VORLIX_STATUS" -eq 0 ]
  e2e_cleanup # the display and the window manager of this screen size
}

# allowed_actions_have ACTION...: the window manager allows each action
# (_NET_WM_ACTION_<ACTION>) on the window; allowed_actions_lack WORD: none
# of the allowed actions contains WORD.
allowed_actions() { xprop -id "$E2E_WIN" _NET_WM_ALLOWED_ACTIONS | sed -n 's/.* = //p' | tr -d ' ' | tr , '\n'; }
allowed_actions_have() {
  local action
  for action in "$@"; do allowed_actions | grep -qx "_NET_WM_ACTION_$action" || return 1; done
}
allowed_actions_lack() { ! allowed_actions | grep -q "$1"; }

scenario_frame() {
  frame_on 600
  frame_on 768
}

# ------------------------------------------------------------------ session

# note_line N: the N-th note the probe saw (1-based), or nothing.
note_line() { sed -n "${1}p" "$E2E_WORK/notes.txt"; }
notes_seen() { wc -l <"$E2E_WORK/notes.txt"; }

# note_at N TEXT CONTROL: the N-th note says TEXT, right below CONTROL (or
# right above it where the screen ends), starting at its left edge.
note_at() {
  local text x y w h left top width height below above
  IFS=$'\t' read -r text x y _ h <<<"$(note_line "$1")"
  read -r left top width height <<<"${E2E_CONTROL[$3]}"
  below=$((E2E_WIN_Y + top + height + 2))
  above=$((E2E_WIN_Y + top - 2 - h))
  [[ "$text" == "$2" ]] && ((x == E2E_WIN_X + left)) && ((y == below || y == above)) || {
    e2e_say "note $1: $(printf '%q' "$(note_line "$1")"), $3 at $((E2E_WIN_X + left)),$((E2E_WIN_Y + top))"
    return 1
  }
}

# ring_pixels FILE CONTROL: the colours of the 2-pixel ring just inside
# CONTROL's edge in a window screenshot, as one text.
ring_pixels() {
  local left top width height
  read -r left top width height <<<"${E2E_CONTROL[$2]}"
  convert "$1" -crop "${width}x${height}+${left}+${top}" +repage txt:- |
    awk -v w="$width" -v h="$height" -F'[,: ]+' '
      NR > 1 && ($1 < 2 || $1 >= w - 2 || $2 < 2 || $2 >= h - 2) {
        for (i = 3; i <= NF; i++) if ($i ~ /^#/) print $1, $2, $i
      }'
}

# The window is given the focus as a window manager gives it a new window;
# the pointer is moved off the buttons (no hover).
focus_frame_from_start() {
  xdotool windowfocus --sync "$E2E_WIN"
  xdotool mousemove 0 0
  sleep 0.3
  e2e_screenshot "$E2E_WORK/start.png"
  ring_pixels "$E2E_WORK/start.png" Beenden >"$E2E_WORK/ring-beenden.txt"
  ring_pixels "$E2E_WORK/start.png" Button1 >"$E2E_WORK/ring-button1.txt"
  ring_pixels "$E2E_WORK/start.png" Button3 >"$E2E_WORK/ring-button3.txt"
  check "two unfocused buttons of one size have the same edge (\"baud 115\", \"baud 9600\")" \
    cmp -s "$E2E_WORK/ring-button1.txt" "$E2E_WORK/ring-button3.txt"
  check "at start \"Beenden\" is drawn with a focus frame: its edge differs from theirs" \
    differ "$E2E_WORK/ring-beenden.txt" "$E2E_WORK/ring-button1.txt"
}

differ() { ! cmp -s "$1" "$2"; }

# notes_more_than N: the probe has seen more than N notes.
notes_more_than() { (($(notes_seen) > $1)); }

clipboard_note() {
  local before chars
  before=$(notes_seen)
  e2e_click ButtonClipboard
  e2e_wait_for 10 "a note at the clipboard button" notes_more_than "$before"
  e2e_clipboard "$E2E_WORK/copied.txt"
  chars=$(LC_ALL=C.UTF-8 wc -m <"$E2E_WORK/copied.txt")
  check "the clipboard button says \"$(german_number "$chars") Bytes kopiert\" at the button" \
    note_at $((before + 1)) "$(german_number "$chars") Bytes kopiert" ButtonClipboard
}

german_number() { echo "$1" | sed -e ':a' -e 's/\([0-9]\)\([0-9]\{3\}\)\($\|\.\)/\1.\2\3/; ta'; }

# bar_tells_bytes_sent: the bar's last tooltip tells the bytes sent.
bar_tells_bytes_sent() { tail -n 1 "$E2E_WORK/bar.txt" | grep -q ' Bytes gesendet'; }

# bar_text: the bar's text in the probe's last record.
bar_text() { tail -n 1 "$E2E_WORK/bar.txt" | cut -f 2; }

close_error_box() {
  e2e_wait_dialog "$1"
  xdotool windowfocus --sync "$E2E_DIALOG" key Return
  e2e_wait_for 10 "the error box to close" e2e_no_other_window
}

stale_fertig() {
  e2e_step_download "$E2E_WORK/small.bin"
  check "a complete \"dl\" ends with \"fertig\" on the bar" [ "$(bar_text)" == fertig ]
  e2e_click Button2
  e2e_choose_file /dev/zero
  close_error_box "the error box for /dev/zero"
  check "the error box told why /dev/zero cannot be sent" \
    grep -q $'\tDatei /dev/zero kann nicht geöffnet werden. ' "$E2E_WORK/boxes.txt"
  check "after the refused image the bar's text is empty, not the last \"fertig\"" [ "$(bar_text)" == "" ]
}

refusals_during_transfer() {
  local before from
  from=$(e2e_log_lines)
  e2e_click Button2
  e2e_choose_file "$E2E_WORK/big.bin"
  e2e_wait_log_bytes 20 "$from" 'dl 800000\r'
  # At 9600 baud the box takes the image for minutes.
  e2e_wait_for 20 "the transfer to run" bar_tells_bytes_sent
  for control in Button4 Button1; do
    before=$(notes_seen)
    e2e_click "$control"
    e2e_wait_for 10 "a note at $control" notes_more_than "$before"
    check "during the transfer, $control says \"$REFUSED\" at the button" \
      note_at $((before + 1)) "$REFUSED" "$control"
    import -window root "$E2E_WORK/refused-$control.png" # for a look
  done
  e2e_click Button6 # "schließen" stops the transfer; an error box may tell so
  if e2e_poll 10 e2e_has_other_window; then close_error_box "the error box of the stopped transfer"; fi
}

no_file_in_home() {
  local files
  files=$(find "$HOME" -mindepth 1 -not -type d)
  [[ -z "$files" ]] || {
    e2e_say "files in the home folder: $files"
    return 1
  }
}

scenario_session() {
  e2e_init first_flash "$WORKDIR/session"
  export HOME="$E2E_WORK/home" XDG_RUNTIME_DIR="$E2E_WORK/run"
  unset XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  head -c "$SMALL_SIZE" /dev/urandom >"$E2E_WORK/small.bin"
  head -c "$BIG_SIZE" /dev/urandom >"$E2E_WORK/big.bin"
  e2e_start_boxsim "$BOXSIM" --log "$E2E_WORK/boxsim.log" --image-size "$SMALL_SIZE" --dl-wait-ms "$E2E_SHORT_IMAGE_MS"
  e2e_bind_port ttyS0 "$E2E_PTY"
  e2e_start_display
  start_program "${GERMAN[@]}"
  focus_frame_from_start
  e2e_step_open
  clipboard_note
  stale_fertig
  refusals_during_transfer
  quit_program
  check "the program ended with exit status 0" [ "$E2E_VORLIX_STATUS" -eq 0 ]
  check "the home folder holds no file after a run that used the file dialog" no_file_in_home
}

SECONDS=0
case "$SCENARIO" in
  frame) scenario_frame ;;
  session) scenario_session ;;
  *) e2e_die "unknown scenario $SCENARIO" ;;
esac
e2e_say "PASSED: all $CHECKS checks in ${SECONDS}s"

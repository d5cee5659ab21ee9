#!/usr/bin/env bash
# The program read as a screen reader reads it, black-box: the built program
# on a virtual display, with a session bus of the run's own and the
# accessibility bus on it (at-spi2-core's bus launcher and registry), its
# accessibility bridge on as a desktop with a screen reader has it, the box
# simulator on ttyS0 (a pty bound over /dev/ttyS0 in a private mount
# namespace, see drive.sh). atspi_reader.py reads it through AT-SPI with the
# library Orca uses (python3-pyatspi):
#  - the window is a frame with its title, heard activated (with its
#    title) when the file dialog over it closes;
#  - the port picker is labelled "Comport:" and shows "ttyS0", the rate
#    picker "Baudrate:" and "9600"; the console is a terminal named
#    "Comportausgabe der dbox", labelled by its label; the bar is named
#    "Übertragung";
#  - after "öffnen" the console's text holds the simulator's boot messages
#    and its prompt, with the caret after the prompt, and the boot messages
#    were told as inserted text while they came;
#  - after a "dl", the bar's description says "fertig: N Bytes in …", and
#    the end was announced (a notification showing, with that text);
#  - the clipboard button's note is announced ("N Bytes kopiert");
#  - an error box (a file that cannot be sent) is an alert holding its text.
# The run makes nothing outside its work folder: its home, runtime folder
# and both buses are its own, and end with it.
#
# Usage: accessibility.sh VORLIX BOXSIM READER WORKDIR
set -uo pipefail
export LC_ALL=C

source "$(dirname "${BASH_SOURCE[0]}")/drive.sh"
E2E_NAME=accessibility
(($# == 4)) || e2e_die "usage: accessibility.sh VORLIX BOXSIM READER WORKDIR"
e2e_enter_namespace "$0" "$@"

VORLIX=$1 BOXSIM=$2 READER=$3 WORKDIR=$4
APP=vorlix # the program's name on the accessibility bus (its application name)
IMAGE_SIZE=3000
LISTENED= # the listener's file, in the work folder

# reader ARGS...: the reader, with the system's Python (where pyatspi is).
reader() { /usr/bin/python3 "$READER" "$@"; }

e2e_on_failure() {
  [[ -s "$E2E_WORK/tree.txt" ]] && { e2e_say "the program's last reading:"; sed 's/^/    /' "$E2E_WORK/tree.txt" >&2; }
  [[ -n "$LISTENED" && -s "$LISTENED" ]] && { e2e_say "the events heard (last 30):"; tail -n 30 "$LISTENED" | sed 's/^/    /' >&2; }
}

# ------------------------------------------------------------------ the buses

# start_session_bus: a session bus listening in the work folder, as a
# desktop session has one; exports DBUS_SESSION_BUS_ADDRESS.
start_session_bus() {
  local address="unix:path=$E2E_WORK/session-bus"
  e2e_spawn SESSION_BUS_PID dbus-daemon --config-file=/usr/share/dbus-1/session.conf \
    --address="$address" --nofork --nopidfile >"$E2E_WORK/session-bus.log" 2>&1
  export DBUS_SESSION_BUS_ADDRESS=$address
  e2e_wait_for 10 "the session bus" dbus-send --session --dest=org.freedesktop.DBus \
    --type=method_call --print-reply / org.freedesktop.DBus.GetId
  e2e_say "session bus (pid $SESSION_BUS_PID) at $address"
}

# start_accessibility_bus: at-spi2-core's launcher on the session bus; it
# starts the accessibility bus, and the registry on it.
start_accessibility_bus() {
  local launcher=/usr/libexec/at-spi-bus-launcher
  [[ -x $launcher ]] || e2e_die "$launcher is missing (bash scripts/setup installs at-spi2-core)"
  e2e_spawn A11Y_BUS_PID "$launcher" --launch-immediately >"$E2E_WORK/a11y-bus.log" 2>&1
  e2e_wait_for 10 "the accessibility bus's address" accessibility_bus_answers
  e2e_say "accessibility bus (launcher pid $A11Y_BUS_PID)"
}

# The launcher owns org.a11y.Bus and hands out the bus's address. Its
# name is asked of the bus first: a call to it while nobody owns it would
# have the session bus start a launcher of its own.
accessibility_bus_answers() {
  dbus-send --session --dest=org.freedesktop.DBus --type=method_call --print-reply / \
    org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q 'boolean true' &&
    dbus-send --session --dest=org.a11y.Bus --type=method_call --print-reply /org/a11y/bus \
      org.a11y.Bus.GetAddress 2>/dev/null | grep -q 'unix:'
}

# ------------------------------------------------------------------ reading

# read_tree: the program's objects into tree.txt (see atspi_reader.py).
read_tree() { reader tree "$APP" >"$E2E_WORK/tree.txt" 2>"$E2E_WORK/reader.err"; }

# object_line ROLE NAME: the first object read with that role and name.
object_line() { awk -F'\t' -v role="$1" -v name="$2" '$1 == role && $2 == name { print; exit }' "$E2E_WORK/tree.txt"; }

# field N ROLE NAME: field N (see atspi_reader.py) of that object.
field() { object_line "$2" "$3" | cut -f "$1"; }

# has_object ROLE NAME [LABEL]: such an object is there (labelled by LABEL).
has_object() {
  local line
  line=$(object_line "$1" "$2")
  [[ -n "$line" ]] && [[ -z "${3:-}" || "$(cut -f 4 <<<"$line")" == "$3" ]]
}

# console_text: the console's text as read (\n for a line end).
console_text() { field 7 terminal 'Comportausgabe der dbox'; }

console_holds() { read_tree && [[ "$(console_text)" == *"$1"* ]]; }

# heard TYPE ROLE TEXT: an event of TYPE from an object of ROLE whose name
# or text holds TEXT was heard (for state-changed:showing, the object
# showing, not going: what screen readers read).
heard() {
  awk -F'\t' -v type="$1" -v role="$2" -v text="$3" '
    $1 == type && $2 == role && (index($3, text) || index($4, text)) &&
      (type != "object:state-changed:showing" || $5 == 1) { found = 1 }
    END { exit !found }' "$LISTENED"
}

# ------------------------------------------------------------------ the run

the_window_reads() {
  read_tree || e2e_die "the reader cannot read the program: $(cat "$E2E_WORK/reader.err")"
  check "the window is a frame titled \"dbox2 Image flashen...\"" has_object frame 'dbox2 Image flashen...'
  check "the port picker is a combo box labelled \"Comport:\" showing \"ttyS0\"" \
    has_object 'combo box' ttyS0 'Comport:'
  check "the rate picker is a combo box labelled \"Baudrate:\" showing \"9600\"" \
    has_object 'combo box' 9600 'Baudrate:'
  check "the console is a terminal named \"Comportausgabe der dbox\", labelled by its label" \
    has_object terminal 'Comportausgabe der dbox' 'Comportausgabe der dbox:'
  check "the progress bar is named \"Übertragung\"" has_object 'progress bar' 'Übertragung'
  check "\"dl\" is a push button with a description" [ -n "$(field 3 'push button' dl)" ]
}

the_console_reads() {
  e2e_step_open
  e2e_wait_for 20 "the prompt in the console's text" console_holds 'dbox2> '
  check "the console's text holds the boot messages" console_holds 'DRAM:  32 MB\nFLASH: 8 MB'
  check "the console's text holds the warning, its colour gone" console_holds 'warning: no image in flash'
  local text caret
  text=$(console_text)
  caret=$(field 6 terminal 'Comportausgabe der dbox')
  check "the caret stands right after the prompt (offset $caret)" \
    [ "$(printf '%b' "${text%%dbox2> *}dbox2> " | wc -m)" -eq "$caret" ]
  check "the boot messages were told as inserted text" heard_inserted 'FLASH: 8 MB'
}

# heard_inserted TEXT: the texts inserted into the console, in the order
# told, hold TEXT (a line may come in more than one piece).
heard_inserted() {
  awk -F'\t' -v text="$1" '
    $1 == "object:text-changed:insert" && $2 == "terminal" { all = all $4 }
    END { exit !index(all, text) }' "$LISTENED"
}

the_end_is_announced() {
  head -c "$IMAGE_SIZE" /dev/urandom >"$E2E_WORK/image.bin"
  e2e_step_download "$E2E_WORK/image.bin"
  e2e_wait_for 10 "the window's activation after the file dialog" window_activated
  check "the window was heard activated with its title after the file dialog" window_activated
  e2e_wait_for 20 "the bar's description to say how the transfer ended" bar_says 'fertig: 3.000 Bytes in '
  check "the bar's description says \"fertig: 3.000 Bytes in …\"" bar_says 'fertig: 3.000 Bytes in '
  check "the end was announced: a notification showing \"fertig: 3.000 Bytes in …\"" \
    heard object:state-changed:showing notification 'fertig: 3.000 Bytes in '
}

bar_says() { read_tree && [[ "$(field 3 'progress bar' 'Übertragung')" == "$1"* ]]; }

the_note_is_announced() {
  e2e_click ButtonClipboard
  e2e_wait_for 10 "the clipboard note's announcement" heard_copied
  check "the clipboard note was announced: a notification showing \"… Bytes kopiert\"" heard_copied
}

heard_copied() { grep -qP '^object:state-changed:showing\tnotification\t[0-9.]+ Bytes kopiert\t\t1$' "$LISTENED"; }

the_error_box_reads() {
  e2e_click Button2
  e2e_choose_file /dev/zero
  e2e_wait_dialog "the error box for /dev/zero"
  e2e_wait_for 10 "the error box in the program's objects" error_box_read
  check "the error box is an alert titled \"vorlix\"" has_object alert vorlix
  check "the error box's text can be read: \"Datei /dev/zero kann nicht geöffnet werden. …\"" \
    grep -qF 'Datei /dev/zero kann nicht geöffnet werden.' "$E2E_WORK/tree.txt"
  xdotool windowfocus --sync "$E2E_DIALOG" key Return
  e2e_wait_for 10 "the error box to close" e2e_no_other_window
}

window_activated() { heard window:activate frame 'dbox2 Image flashen...'; }

error_box_read() { read_tree && has_object alert vorlix; }

listening() { grep -qx ready "$LISTENED"; }

SECONDS=0
e2e_init accessibility "$WORKDIR/run"
LISTENED="$E2E_WORK/events.txt"
export HOME="$E2E_WORK/home" XDG_RUNTIME_DIR="$E2E_WORK/run"
unset XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
reader --help >/dev/null 2>&1
(($? == 64)) || e2e_die "the reader does not run: /usr/bin/python3 with pyatspi (bash scripts/setup installs python3-pyatspi)"
e2e_start_boxsim "$BOXSIM" --log "$E2E_WORK/boxsim.log" --image-size "$IMAGE_SIZE" --dl-wait-ms "$E2E_SHORT_IMAGE_MS"
e2e_bind_port ttyS0 "$E2E_PTY"
e2e_start_display
start_session_bus
start_accessibility_bus
# The bridge on, as on a desktop where a screen reader runs; German texts.
e2e_start_program "$VORLIX" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 LC_ALL=de_DE.UTF-8 \
  LANG=de_DE.UTF-8 LANGUAGE=de
e2e_wait_for 20 "the program on the accessibility bus" read_tree
: >"$LISTENED"
e2e_spawn LISTENER_PID /usr/bin/python3 "$READER" listen "$APP" "$LISTENED"
e2e_wait_for 20 "the listener to be ready" listening
the_window_reads
the_console_reads
the_end_is_announced
the_note_is_announced
the_error_box_reads
e2e_click Beenden
e2e_wait_program_exit 30
check "the program ended with exit status 0" [ "$E2E_VORLIX_STATUS" -eq 0 ]
e2e_say "PASSED: all $CHECKS checks in ${SECONDS}s"

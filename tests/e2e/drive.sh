# drive.sh: runs the built VORLIX window against the box simulator on the
# program's default port and drives it as a user would. Sourced (bash) by the
# end-to-end tests in this folder and by scripts/demo.
#
# How it works:
#  - e2e_enter_namespace runs the calling script again in a new mount
#    namespace whose mounts are private: as root with `unshare -m`, otherwise
#    (where the system allows unprivileged user namespaces) with
#    `unshare -rm`. Nothing mounted there is seen outside it, and it goes
#    away with its last process.
#  - e2e_start_boxsim starts the simulator, which prints the pty slave it
#    serves; e2e_bind_port lays that slave over /dev/<port> inside the
#    namespace (a bind mount onto the existing node; where the system has no
#    such node, /dev is replaced there by a tmpfs that links to everything
#    of the real /dev and holds one empty file to bind onto).
#  - Safety promise: e2e_bind_port returns only when /dev/<port> is
#    verifiably the simulator's pty (major 136-143 and the same device
#    number as the slave) inside a mount namespace that is neither the
#    caller's original one nor its parent's nor process 1's; otherwise the
#    script stops before the program starts, so the program never opens a
#    real serial device and nothing is mounted outside the namespace.
#  - e2e_start_display starts Xvfb on a free display number, with its own
#    access cookie, and the session bus a desktop session has
#    (e2e_start_session_bus); e2e_start_program starts the program and finds
#    its window;
#    e2e_click clicks the centre of a control at its design position.
#  - Every process started here is ended on exit (e2e_cleanup, in the EXIT
#    trap that e2e_init sets), and also dies when this shell is killed (a
#    parent-death signal), so nothing is left behind on any path.

# Variables set here are read by the scripts that source this file.
# shellcheck disable=SC2034

E2E_PTY_MAJOR_FIRST=136 # Unix98 pty slaves: majors 136..143
E2E_PTY_MAJOR_LAST=143
E2E_POLL_SECONDS=0.05

# Design positions (left top width height, client pixels) of the controls
# the run uses, as the main window's design lists them.
declare -A E2E_CONTROL=(
  [Button5]="192 24 75 25"            # "öffnen"
  [Button6]="272 24 75 25"            # "schließen"
  [ButtonClipboard]="16 392 169 25"   # "Log in Zwischenablage kopieren"
  [Beenden]="504 392 75 25"           # "Beenden"
  [Button1]="16 432 75 25"            # "baud 115"
  [Button2]="104 432 75 25"           # "dl"
  [Button3]="192 432 75 25"           # "baud 9600"
  [Button4]="280 432 75 25"           # "chorus"
  [pb]="384 432 198 25"               # progress bar
)
E2E_WINDOW_TITLE='dbox2 Image flashen...'
E2E_WINDOW_GEOMETRY='349 201 593 477' # left top width height
E2E_ERROR_BOX_TITLE='vorlix'

e2e_say() { printf '%s: %s\n' "${E2E_NAME:-e2e}" "$*" >&2; }
# check WHAT COMMAND...: runs COMMAND; fails the run with WHAT unless it
# succeeds, and counts it in CHECKS.
CHECKS=0
check() {
  local what=$1
  shift
  "$@" || e2e_die "check failed: $what"
  CHECKS=$((CHECKS + 1))
  e2e_say "ok: $what"
}
# e2e_die MESSAGE: reports a failure (then calls e2e_on_failure when the
# script defines it, and keeps a screenshot of the screen when there is one,
# for the post-mortem) and exits 1.
e2e_die() {
  e2e_say "FAILED: $*"
  if declare -F e2e_on_failure >/dev/null; then e2e_on_failure; fi
  if [[ -n "${DISPLAY:-}" && -n "${E2E_XVFB_PID:-}" ]] &&
    import -window root "$E2E_WORK/failure.png" 2>/dev/null; then
    e2e_say "screen at the failure: $E2E_WORK/failure.png"
  fi
  exit 1
}

# e2e_poll SECONDS COMMAND...: polls COMMAND until it succeeds (status 0)
# or SECONDS pass (status 1).
e2e_poll() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep "$E2E_POLL_SECONDS"
  done
}

# e2e_wait_for SECONDS WHAT COMMAND...: e2e_poll, dying with WHAT on a
# time-out.
e2e_wait_for() {
  local seconds=$1 what=$2
  shift 2
  e2e_poll "$seconds" "$@" || e2e_die "timed out after ${seconds}s waiting for: $what"
}

# ---------------------------------------------------------------- namespace

# e2e_enter_namespace SCRIPT ARGS...: when not yet inside, replaces this
# process by SCRIPT run in a private mount namespace. Dies (before anything
# is started) when no such namespace can be had. With E2E_UNPRIVILEGED=1 a
# user namespace is used even by root, so everything runs without any
# privilege on the real system, as for an ordinary user (the kernel then
# also enforces what it lets root skip, such as a tty's exclusive mode).
e2e_enter_namespace() {
  [[ -n "${E2E_OUTER_MNTNS:-}" ]] && return 0
  E2E_OUTER_MNTNS=$(readlink /proc/self/ns/mnt) || e2e_die "cannot read this process's mount namespace"
  export E2E_OUTER_MNTNS
  local unshare=(unshare -m --propagation private)
  if [[ $(id -u) -ne 0 || "${E2E_UNPRIVILEGED:-0}" == 1 ]]; then
    unshare=(unshare -r -m --propagation private)
  fi
  local refusal
  if ! refusal=$("${unshare[@]}" true 2>&1); then
    e2e_say "cannot create a private mount namespace with '${unshare[*]}': ${refusal:-refused}"
    e2e_say "It is needed to lay the simulator's pseudo-terminal over /dev/ttyS0 for the"
    e2e_say "program alone, without touching the real device."
    if [[ $(id -u) -ne 0 || "${E2E_UNPRIVILEGED:-0}" == 1 ]]; then
      e2e_say "Run this as root, or allow unprivileged user namespaces (for example"
      e2e_say "sysctl kernel.unprivileged_userns_clone=1, user.max_user_namespaces > 0,"
      e2e_say "or kernel.apparmor_restrict_unprivileged_userns=0 on Ubuntu)."
    fi
    exit 1
  fi
  exec "${unshare[@]}" bash "$@"
}

# e2e_in_private_namespace: this shell's mount namespace is not the one
# e2e_enter_namespace left, nor (where they can be read) that of the
# shell's parent or of process 1: a forged record alone does not pass.
e2e_in_private_namespace() {
  local own other
  own=$(readlink /proc/self/ns/mnt) || return 1
  [[ -n "${E2E_OUTER_MNTNS:-}" && "$own" != "$E2E_OUTER_MNTNS" ]] || return 1
  for other in "/proc/$PPID/ns/mnt" /proc/1/ns/mnt; do
    [[ "$own" != "$(readlink "$other" 2>/dev/null)" ]] || return 1
  done
}

# e2e_is_pty_node PATH: PATH is a character device with a pty slave major.
e2e_is_pty_node() {
  [[ -c "$1" ]] || return 1
  local major
  major=$((16#$(stat -L -c %t "$1")))
  ((major >= E2E_PTY_MAJOR_FIRST && major <= E2E_PTY_MAJOR_LAST))
}

# e2e_same_node A B: both paths name the same device (major:minor).
e2e_same_node() {
  [[ "$(stat -L -c '%t:%T' "$1")" == "$(stat -L -c '%t:%T' "$2")" ]]
}

# Replaces /dev in this namespace by a tmpfs holding a link to every entry
# of the real /dev (kept reachable under $E2E_WORK/dev.real), so a missing
# node can be created there and bound onto.
e2e_private_dev() {
  local real="$E2E_WORK/dev.real" entry
  mkdir -p "$real"
  mount --rbind /dev "$real" || e2e_die "cannot bind /dev to $real"
  mount -t tmpfs -o mode=755 vorlix-e2e-dev /dev || e2e_die "cannot mount a tmpfs over /dev"
  for entry in "$real"/* "$real"/.[!.]*; do
    [[ -e "$entry" || -L "$entry" ]] && ln -s "$entry" "/dev/${entry##*/}"
  done
}

# e2e_bind_port NAME SLAVE: makes /dev/NAME the pty SLAVE in this namespace
# and checks that it took; dies otherwise (the program is not started).
e2e_bind_port() {
  local slave=$2 node="/dev/$1"
  e2e_in_private_namespace || e2e_die "refusing to bind $node: not inside a private mount namespace"
  e2e_is_pty_node "$slave" || e2e_die "refusing to bind: $slave is not a pty slave"
  if [[ ! -e "$node" ]]; then
    e2e_say "$node does not exist here: using a private /dev in the namespace"
    e2e_private_dev
    : >"$node"
  fi
  mount --bind "$slave" "$node" || e2e_die "cannot bind $slave over $node"
  e2e_is_pty_node "$node" || e2e_die "the bind over $node did not take (major $(stat -c %t "$node") hex): not starting the program"
  e2e_same_node "$node" "$slave" || e2e_die "$node is not $slave after the bind: not starting the program"
  e2e_say "$node is now $slave (pty, major $((16#$(stat -c %t "$node"))))"
}

# ---------------------------------------------------------------- processes

# e2e_init NAME WORKDIR: names the run in messages, makes WORKDIR anew
# (what a run before left there is removed) and sets the trap that ends
# everything started here.
e2e_init() {
  E2E_NAME=$1
  E2E_WORK=$2
  [[ -n "$E2E_WORK" && "$E2E_WORK" != / ]] || e2e_die "no work folder given"
  rm -rf -- "$E2E_WORK"
  mkdir -p "$E2E_WORK" || e2e_die "cannot make $E2E_WORK"
  E2E_PIDS=()
  trap e2e_cleanup EXIT
  trap 'exit 130' INT TERM
}

e2e_cleanup() {
  local pid
  for pid in "${E2E_PIDS[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${E2E_PIDS[@]}"; do wait "$pid" 2>/dev/null; done
}

# e2e_spawn VAR COMMAND...: starts COMMAND in the background with a
# parent-death signal, records its pid for the cleanup and in VAR.
e2e_spawn() {
  local var=$1
  shift
  setpriv --pdeathsig TERM -- "$@" &
  E2E_PIDS+=($!)
  printf -v "$var" '%s' "$!"
}

# e2e_start_boxsim BOXSIM ARGS...: starts the simulator, sets E2E_PTY to the
# slave it serves and E2E_BOXSIM_PID. Its standard output goes to
# $E2E_WORK/boxsim.out; its standard input is a pipe from this shell, so it
# also ends when this shell ends.
e2e_start_boxsim() {
  local out="$E2E_WORK/boxsim.out"
  : >"$out"
  mkfifo "$E2E_WORK/boxsim.in"
  # This shell holds the pipe's only writer (opened read-write, which does
  # not block); the simulator sees end of file when this shell is gone.
  exec {E2E_BOXSIM_STDIN}<>"$E2E_WORK/boxsim.in"
  e2e_spawn E2E_BOXSIM_PID "$@" <"$E2E_WORK/boxsim.in" >"$out" 2>"$E2E_WORK/boxsim.err"
  e2e_wait_for 10 "the simulator's PTY line" grep -q '^PTY ' "$out"
  E2E_PTY=$(sed -n 's/^PTY //p' "$out" | head -n 1)
  e2e_say "box simulator (pid $E2E_BOXSIM_PID) serves $E2E_PTY"
}

# e2e_start_display [WxHxDEPTH]: starts Xvfb (a screen of 1024x768x24
# unless given) on a display number that nothing uses
# (no lock file, no socket: neither a file nor an abstract one, which other
# network-sharing sandboxes could hold) with an access cookie of its own, so
# no client here can end up on another server; exports DISPLAY and
# XAUTHORITY. -noreset: by default the server resets whenever its last
# client leaves, and a client connecting meanwhile is refused.
e2e_start_display() {
  local _ number screen=${1:-1024x768x24}
  export XAUTHORITY="$E2E_WORK/xauthority"
  for _ in 1 2 3 4 5 6 7 8; do
    number=$((100 + RANDOM % 900))
    e2e_display_free "$number" || continue
    : >"$XAUTHORITY"
    xauth -q -f "$XAUTHORITY" add ":$number" . "$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')" ||
      e2e_die "xauth cannot write $XAUTHORITY"
    : >"$E2E_WORK/display"
    e2e_spawn E2E_XVFB_PID Xvfb ":$number" -auth "$XAUTHORITY" -displayfd 9 -screen 0 "$screen" -noreset \
      -nolisten tcp 9>"$E2E_WORK/display" >"$E2E_WORK/xvfb.log" 2>&1
    if e2e_poll 20 e2e_xvfb_settled && [[ -s "$E2E_WORK/display" ]]; then
      export DISPLAY=":$number"
      e2e_wait_for 20 "Xvfb to take connections" e2e_display_answers
      e2e_say "virtual display $DISPLAY (Xvfb pid $E2E_XVFB_PID)"
      e2e_start_session_bus
      return 0
    fi
    kill "$E2E_XVFB_PID" 2>/dev/null
  done
  e2e_die "cannot start Xvfb: $(tail -n 3 "$E2E_WORK/xvfb.log")"
}

# e2e_start_session_bus: starts a session bus of the run's own (dbus-daemon
# with the session's configuration, as a desktop session has one) unless
# one runs already, and exports its address as DBUS_SESSION_BUS_ADDRESS.
# Without a bus in the environment libdbus launches one itself where
# dbus-x11 is installed, and that writes into the home folder; a desktop
# never leaves the program without one. The bus's socket lies in the work
# folder (or, where that path is too long for a socket, in the temporary
# folder); the bus ends with the run.
e2e_start_session_bus() {
  [[ -z "${E2E_BUS_PID:-}" ]] || return 0
  command -v dbus-daemon >/dev/null ||
    e2e_die "dbus-daemon is missing (Debian package dbus-daemon; bash scripts/setup installs it)"
  local address="unix:dir=$E2E_WORK"
  ((${#E2E_WORK} <= 80)) || address="unix:tmpdir=${TMPDIR:-/tmp}"
  : >"$E2E_WORK/bus-address"
  e2e_spawn E2E_BUS_PID dbus-daemon --session --nofork --nopidfile --address="$address" \
    --print-address=9 9>"$E2E_WORK/bus-address" >"$E2E_WORK/bus.log" 2>&1
  e2e_wait_for 20 "the session bus" e2e_session_bus_ready
  DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$E2E_WORK/bus-address")
  export DBUS_SESSION_BUS_ADDRESS
  e2e_say "session bus $DBUS_SESSION_BUS_ADDRESS (dbus-daemon pid $E2E_BUS_PID)"
}

e2e_session_bus_ready() {
  kill -0 "$E2E_BUS_PID" 2>/dev/null || e2e_die "the session bus ended: $(tail -n 3 "$E2E_WORK/bus.log")"
  [[ "$(head -n 1 "$E2E_WORK/bus-address")" == unix:* ]]
}

# e2e_start_window_manager: starts openbox on the display and waits until
# it manages windows (it has announced itself on the root window), so the
# program's window gets a frame: a title bar and borders.
e2e_start_window_manager() {
  command -v openbox >/dev/null || e2e_die "openbox is missing (bash scripts/setup installs it)"
  e2e_spawn E2E_WM_PID openbox --sm-disable >"$E2E_WORK/openbox.log" 2>&1
  e2e_wait_for 20 "openbox to manage the display" e2e_window_manager_ready
  e2e_say "window manager openbox (pid $E2E_WM_PID)"
}

e2e_window_manager_ready() {
  kill -0 "$E2E_WM_PID" 2>/dev/null || e2e_die "openbox ended: $(tail -n 3 "$E2E_WORK/openbox.log")"
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

e2e_display_free() {
  [[ ! -e "/tmp/.X$1-lock" && ! -e "/tmp/.X11-unix/X$1" ]] &&
    ! grep -q " @/tmp/.X11-unix/X$1\$" /proc/net/unix
}

# Xvfb writes the display number once it takes connections, or ends when
# the number is taken after all.
e2e_xvfb_settled() { [[ -s "$E2E_WORK/display" ]] || ! kill -0 "$E2E_XVFB_PID" 2>/dev/null; }

e2e_display_answers() { xdotool getdisplaygeometry >/dev/null 2>&1; }

# e2e_start_program PROGRAM [NAME=VALUE...]: starts PROGRAM (with those
# variables added to its environment), waits for the main window and sets
# E2E_WIN (its id), E2E_WIN_X, E2E_WIN_Y (its client origin on the screen),
# E2E_WIN_W, E2E_WIN_H (its size).
e2e_start_program() {
  e2e_spawn E2E_VORLIX_PID env "${@:2}" "$1" >"$E2E_WORK/vorlix.log" 2>&1
  e2e_wait_for 30 "the window \"$E2E_WINDOW_TITLE\"" e2e_find_main_window
  local WINDOW X Y WIDTH HEIGHT SCREEN
  eval "$(xdotool getwindowgeometry --shell "$E2E_WIN")"
  E2E_WIN_X=$X E2E_WIN_Y=$Y E2E_WIN_W=$WIDTH E2E_WIN_H=$HEIGHT
  e2e_say "program (pid $E2E_VORLIX_PID) shows window $E2E_WIN at $X,$Y size ${WIDTH}x$HEIGHT"
}

e2e_find_main_window() {
  e2e_program_running || e2e_die "the program ended early: $(tail -n 5 "$E2E_WORK/vorlix.log")"
  E2E_WIN=$(xdotool search --onlyvisible --name "^${E2E_WINDOW_TITLE//./\\.}\$" 2>/dev/null | head -n 1)
  [[ -n "$E2E_WIN" ]]
}

e2e_program_running() { kill -0 "$E2E_VORLIX_PID" 2>/dev/null; }

# e2e_wait_program_exit SECONDS: waits for the program to end; sets
# E2E_VORLIX_STATUS to its exit status.
e2e_wait_program_exit() {
  e2e_wait_for "$1" "the program to end" e2e_program_ended
  wait "$E2E_VORLIX_PID"
  E2E_VORLIX_STATUS=$?
}

e2e_program_ended() { ! e2e_program_running; }

# ---------------------------------------------------------------- driving

# e2e_click CONTROL: a left click at the centre of CONTROL's design place.
# The server takes the move and the click in order; --sync is not used, as
# it waits for a motion that never comes when the pointer is there already.
e2e_click() {
  local left top width height
  read -r left top width height <<<"${E2E_CONTROL[$1]:?unknown control $1}"
  xdotool mousemove --window "$E2E_WIN" $((left + width / 2)) $((top + height / 2)) click 1
}

# e2e_other_window: the id of a visible window of the program other than
# the main window (a dialog or a message box), or nothing. Windows the
# window manager does not manage (override-redirect: the note the window
# shows at a control, tooltips) are not dialogs and are passed over. The
# windows are those of process E2E_WINDOW_PID where a launcher started the
# program (Wine's start.exe), else of the program's own.
e2e_other_window() {
  local window
  for window in $(xdotool search --onlyvisible --pid "${E2E_WINDOW_PID:-$E2E_VORLIX_PID}" 2>/dev/null); do
    [[ "$window" == "$E2E_WIN" ]] && continue
    xwininfo -id "$window" 2>/dev/null | grep -q 'Override Redirect State: yes' && continue
    echo "$window"
    return 0
  done
}

e2e_has_other_window() {
  E2E_DIALOG=$(e2e_other_window)
  [[ -n "$E2E_DIALOG" ]]
}

e2e_no_other_window() { [[ -z "$(e2e_other_window)" ]]; }

# e2e_wait_dialog WHAT: waits for a dialog of the program, focuses it, sets
# E2E_DIALOG and E2E_DIALOG_TITLE.
e2e_wait_dialog() {
  e2e_wait_for 20 "$1" e2e_has_other_window
  E2E_DIALOG_TITLE=$(xdotool getwindowname "$E2E_DIALOG")
  xdotool windowfocus --sync "$E2E_DIALOG"
}

# e2e_dialog_gone: the dialog of e2e_wait_dialog is no longer shown (a
# message box the program shows right after it may be).
e2e_dialog_gone() { [[ "$(e2e_other_window)" != "$E2E_DIALOG" ]]; }

# e2e_choose_file PATH: after a click on "dl": types PATH into the open
# dialog's file name field and confirms with Return. The first Return may
# only close the name completer's pop-up; then it is pressed again.
e2e_choose_file() {
  local _
  e2e_wait_dialog "the file-open dialog"
  xdotool type --delay 5 "$1"
  for _ in 1 2 3; do
    xdotool windowfocus --sync "$E2E_DIALOG" key Return 2>/dev/null
    e2e_poll 3 e2e_dialog_gone && return 0
  done
  e2e_die "the file-open dialog did not take $1"
}

# e2e_clipboard FILE: writes the clipboard's text (UTF-8) to FILE.
e2e_clipboard() { timeout 5 xclip -selection clipboard -o >"$1" 2>/dev/null; }

# e2e_screenshot FILE: the main window as the user sees it: the screen
# within the window's rectangle, so a window standing over it (the note at
# a control, a tooltip, a dialog) shows too. The image's pixels are the
# window's own coordinates.
e2e_screenshot() {
  local WINDOW X Y WIDTH HEIGHT SCREEN
  eval "$(xdotool getwindowgeometry --shell "$E2E_WIN")" || return 1
  import -window root -crop "${WIDTH}x$HEIGHT+$X+$Y" +repage "$1"
}

# e2e_pixel FILE X Y: the colour of one pixel of an image, e.g. "srgb(48,140,198)".
e2e_pixel() { identify -format "%[pixel:p{$2,$3}]" "$1"; }

# e2e_bar_pixels FILE: the colours near the left and the right end of the
# progress bar in a window screenshot, on its middle row.
e2e_bar_pixels() {
  local left top width height
  read -r left top width height <<<"${E2E_CONTROL[pb]}"
  echo "$(e2e_pixel "$1" $((left + 4)) $((top + height / 2))) $(e2e_pixel "$1" $((left + width - 5)) $((top + height / 2)))"
}

# ---------------------------------------------------------------- the box's log

# The simulator's log has one line per received byte:
#   <microseconds> <box rate> <hex>[ g]

# e2e_log_lines: how many bytes the box has received so far.
e2e_log_lines() { wc -l <"$E2E_WORK/boxsim.log"; }

# e2e_log_find FROM HEX...: the line number (1-based) of the first run of
# bytes HEX... starting after line FROM, or nothing.
e2e_log_find() {
  local from=$1
  shift
  awk -v from="$from" -v want="$*" '
    BEGIN { n = split(want, w, " ") }
    NR > from { line[NR] = $3 }
    END {
      for (i = from + 1; i <= NR - n + 1; i++) {
        ok = 1
        for (k = 1; k <= n && ok; k++) if (line[i + k - 1] != w[k]) ok = 0
        if (ok) { print i; exit }
      }
    }' "$E2E_WORK/boxsim.log"
}

# The pacing judge of tests/support/PacingJudge.h as an awk function, for
# the awk programs that check the simulator's log (prepend it to them).
# pacing_faults(n, t, least, jitter, late, faulty): t[1..n] are the arrival
# times of bytes 0..n-1, least[k] the least gap the sender keeps before the
# byte at t[k] (least[1] unused), all in one unit. The byte at t[i] is on
# time when an earlier byte vouches for it (the time since it is at least
# the least gaps since it together, less the jitter: a late byte's short
# gap after its long one passes) or when lateness up to `late` explains it
# (no earlier byte is closer than the least gaps since it, less the jitter
# and less `late`: the first bytes of a command may come late together). A
# sender pacing too fast fails. Fills faulty[1..m] with the numbers of the
# bytes too early (counted from 0 for the first); returns m.
E2E_PACING_AWK='
function pacing_faults(n, t, least, jitter, late, faulty,    i, j, need, vouched, explained, m) {
  m = 0
  for (i = 2; i <= n; i++) {
    need = 0; vouched = 0; explained = 1
    for (j = i - 1; j >= 1; j--) {
      need += least[j + 1]
      if (t[i] - t[j] >= need - jitter) vouched = 1
      if (t[i] - t[j] < need - jitter - late) explained = 0
    }
    if (!vouched && !explained) faulty[++m] = i - 1
  }
  return m
}'

# e2e_hex TEXT: the bytes of TEXT as the log writes them ("\r" allowed).
e2e_hex() { LC_ALL=C printf '%b' "$1" | od -An -v -tx1 | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; }

# e2e_wait_log_bytes SECONDS FROM TEXT: waits until the box has received
# TEXT after log line FROM; sets E2E_AT to the line where it starts.
e2e_wait_log_bytes() {
  local hex
  hex=$(e2e_hex "$3")
  # shellcheck disable=SC2086 # one argument per byte
  e2e_wait_for "$1" "the box to receive \"$3\"" e2e_log_has "$2" $hex
}

e2e_log_has() {
  E2E_AT=$(e2e_log_find "$@")
  [[ -n "$E2E_AT" ]]
}

# ---------------------------------------------------------------- the typical use

# The steps of a typical session, shared by the test and the demo. Each
# returns when the box has what the step sent.

# e2e_step_open: "öffnen", then waits until the box's banner prompt is in
# the program's receive log (seen through the clipboard report).
e2e_step_open() {
  e2e_click Button5
  e2e_wait_for 20 "the banner in the receive log" e2e_report_has 'dbox2> '
}

# e2e_copy_report: "Log in Zwischenablage kopieren", then reads the
# clipboard into E2E_REPORT and the part before the appended block into
# E2E_REPORT_BODY. The clipboard may still hold an older text right after
# the click: callers poll (e2e_report_has).
e2e_copy_report() {
  e2e_click ButtonClipboard
  e2e_clipboard "$E2E_WORK/report.txt" || return 1
  E2E_REPORT=$(<"$E2E_WORK/report.txt")
  E2E_REPORT_BODY=${E2E_REPORT%%$'\r\n------ Zusatzinformationen ------'*}
}

# e2e_report_has TEXT: copies the report; true when its body holds TEXT.
e2e_report_has() { e2e_copy_report && [[ "$E2E_REPORT_BODY" == *"$1"* ]]; }

# e2e_step_command CONTROL TEXT [RATE_SWITCH]: clicks CONTROL and waits for
# the box to receive TEXT and a carriage return; with RATE_SWITCH also the
# carriage return that follows the switch. Sets E2E_AT to the command's
# first byte in the log.
e2e_step_command() {
  local control=$1 text=$2 from
  from=$(e2e_log_lines)
  e2e_click "$control"
  e2e_wait_log_bytes 20 "$from" "$text\r${3:+\r}"
}

# e2e_step_download IMAGE: "dl", picks IMAGE, waits until the box has all
# of its bytes and its answer is in the receive log. The box ends an image
# when the line has been idle for 300 ms, and a busy machine can stall the
# sender that long: a script that downloads whole images starts the
# simulator with "--image-size SIZE --dl-wait-ms $E2E_SHORT_IMAGE_MS", so
# that before SIZE bytes only a gap of E2E_SHORT_IMAGE_MS ends the image (a
# short image still ends, and its answer names its size; bytes after SIZE
# still join it, so an overlong or mixed image shows too). Sets E2E_DL_AT to
# the log line of the command's first byte; the image follows the command's
# 10 bytes ("dl 800000" and CR).
E2E_SHORT_IMAGE_MS=10000
e2e_step_download() {
  local from size
  from=$(e2e_log_lines)
  size=$(stat -c %s "$1")
  e2e_click Button2
  e2e_choose_file "$1"
  e2e_wait_log_bytes 20 "$from" 'dl 800000\r'
  E2E_DL_AT=$E2E_AT
  e2e_wait_for 180 "the box to receive $size image bytes" e2e_log_reached $((E2E_DL_AT + 10 + size - 1))
  # The box takes the image until the line is idle, then answers; commands
  # sent before that would count as image bytes.
  e2e_wait_for 20 "the box's answer to the download" e2e_report_has "dl: received $size bytes, crc32 0x"
}

e2e_log_reached() { (($(e2e_log_lines) >= $1)); }

# ---------------------------------------------------------------- facts

# e2e_crc32 FILE: the CRC-32 (IEEE, as zlib and gzip compute it) of FILE as
# 8 lower-case hex digits, taken from gzip's trailer (CRC then size, both
# little-endian).
e2e_crc32() { gzip -c <"$1" | tail -c 8 | head -c 4 | od -An -tx4 --endian=little | tr -d ' \n'; }

# e2e_holds_port PID: PID has the simulator's pty open (compared by device
# number, whatever name it was opened by).
e2e_holds_port() {
  local fd want
  want=$(stat -L -c '%t:%T' "$E2E_PTY")
  for fd in /proc/"$1"/fd/*; do
    [[ -c "$fd" && "$(stat -L -c '%t:%T' "$fd" 2>/dev/null)" == "$want" ]] && return 0
  done
  return 1
}

# e2e_port_holders: the pids of all processes that have the pty's slave
# open (the simulator holds only the master).
e2e_port_holders() {
  local dir
  for dir in /proc/[0-9]*; do
    e2e_holds_port "${dir#/proc/}" 2>/dev/null && echo "${dir#/proc/}"
  done
}

# e2e_log_summary: what the box received, one line per command as
# "<rate> baud: <text>" (one per carriage return; "(garbled)" where the
# rates differed), and "<rate> baud: image of N bytes" for the raw bytes
# after each "dl" command, which end, as the box sees it, when the line has
# been idle for E2E_BOX_IDLE_US.
E2E_BOX_IDLE_US=300000
e2e_log_summary() {
  LC_ALL=C awk -v idle="$E2E_BOX_IDLE_US" '
    BEGIN { for (i = 0; i < 256; i++) code[sprintf("%02x", i)] = i }
    function line_end() {
      printf "%6d baud: %s%s\n", rate, (text == "" ? "(empty line)" : text), (garbled ? " (garbled)" : "")
      if (text ~ /^dl /) image = 1
      text = ""; garbled = 0
    }
    image && count > 0 && $1 - last > idle { printf "%6d baud: image of %d bytes\n", rate, count; image = 0; count = 0 }
    image { count++; last = $1; rate = $2; next }
    {
      rate = $2
      if ($4 == "g") garbled = 1
      if ($3 == "0d") { line_end(); next }
      c = code[$3]
      text = text (c >= 32 && c < 127 ? sprintf("%c", c) : sprintf("\\x%02x", c))
    }
    END {
      if (count > 0) printf "%6d baud: image of %d bytes\n", rate, count
      if (text != "") printf "%6d baud: %s (no carriage return yet)\n", rate, text
    }' "$E2E_WORK/boxsim.log"
}

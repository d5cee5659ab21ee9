#!/usr/bin/env bash
# wayland_platform.sh VORLIX WORKDIR: the platform the built program picks
# in a Wayland session, seen from outside. A headless weston (which offers
# no server-side decorations) is the session's compositor on a private
# socket; libwayland's own trace (WAYLAND_DEBUG=client) shows what the
# program says to it.
#  - Without an X server the window goes to weston natively: the program
#    makes an xdg_toplevel titled as the main window there.
#  - With one (Xvfb standing in for XWayland) the program asks weston for
#    its interfaces, makes no Wayland window, and its window appears on the
#    X display, with its size fixed for the window manager (WM_NORMAL_HINTS:
#    minimum = maximum = 593x477).
# The program opens no port in either run; it is ended by its process id.
set -uo pipefail
export LC_ALL=C
# shellcheck source-path=SCRIPTDIR
source "$(dirname "${BASH_SOURCE[0]}")/drive.sh"
(($# == 2)) || { echo "usage: wayland_platform.sh VORLIX WORKDIR" >&2; exit 2; }
VORLIX=$(realpath "$1")
e2e_init e2e-wayland "$2"
SOCKET=vorlix-e2e
RUNTIME=$E2E_WORK/runtime
unset DISPLAY WAYLAND_DISPLAY WAYLAND_SOCKET XDG_SESSION_TYPE QT_QPA_PLATFORM

start_weston() {
  command -v weston >/dev/null || e2e_die "weston is missing (Debian package weston; scripts/setup installs it)"
  mkdir -m 700 "$RUNTIME"
  e2e_spawn WESTON_PID env XDG_RUNTIME_DIR="$RUNTIME" weston --backend=headless-backend.so \
    --socket="$SOCKET" --idle-time=0 >"$E2E_WORK/weston.log" 2>&1
  e2e_wait_for 30 "weston's socket" test -S "$RUNTIME/$SOCKET"
  e2e_say "weston (pid $WESTON_PID) on $RUNTIME/$SOCKET"
}

# The session's environment for the program: weston's socket, the trace.
SESSION=(XDG_RUNTIME_DIR="$RUNTIME" WAYLAND_DISPLAY="$SOCKET" WAYLAND_DEBUG=client)

trace_has() { grep -q -e "$1" "$E2E_WORK/vorlix.log"; }
toplevel_titled() { trace_has "xdg_toplevel@[0-9]*\.set_title(\"${E2E_WINDOW_TITLE//./\\.}\")"; }
stop_program() {
  kill "$E2E_VORLIX_PID" 2>/dev/null
  wait "$E2E_VORLIX_PID" 2>/dev/null
}

without_x_server() {
  e2e_spawn E2E_VORLIX_PID env "${SESSION[@]}" "$VORLIX" >"$E2E_WORK/vorlix.log" 2>&1
  check "without an X server the window is weston's client (an xdg_toplevel \"$E2E_WINDOW_TITLE\")" \
    e2e_poll 30 toplevel_titled
  check "weston offered no server-side decorations, so none were asked for" \
    test "$(grep -c zxdg_decoration "$E2E_WORK/vorlix.log")" -eq 0
  stop_program
  cp "$E2E_WORK/vorlix.log" "$E2E_WORK/vorlix-wayland.log"
}

hints_fixed() {
  local hints
  hints=$(xprop -id "$E2E_WIN" WM_NORMAL_HINTS)
  e2e_say "$(tr '\n' ' ' <<<"$hints")"
  grep -q 'program specified minimum size: 593 by 477' <<<"$hints" &&
    grep -q 'program specified maximum size: 593 by 477' <<<"$hints"
}

with_x_server() {
  e2e_start_display
  e2e_start_program "$VORLIX" "${SESSION[@]}"
  check "with an X server the window appears on it ($DISPLAY)" test -n "$E2E_WIN"
  check "its size is fixed for the window manager (minimum = maximum = 593x477)" hints_fixed
  check "the program asked weston for its interfaces" trace_has 'wl_display@1\.get_registry'
  check "and made no Wayland window" test "$(grep -c get_xdg_surface "$E2E_WORK/vorlix.log")" -eq 0
  stop_program
}

SECONDS=0
e2e_start_session_bus
start_weston
without_x_server
with_x_server
e2e_say "PASSED: all $CHECKS checks in ${SECONDS}s"

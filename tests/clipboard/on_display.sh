#!/bin/bash
# on_display.sh PROGRAM [ARGS...]: runs PROGRAM on a virtual display of its
# own (Xvfb, 640x480x24) that surely takes connections before PROGRAM
# starts, and ends the display afterwards. The status is PROGRAM's, or 1
# when no display could be started.
#
# Why not xvfb-run -a: it takes the first number without a lock file, but a
# sandbox sharing this machine's network can hold that number's abstract
# socket (where libxcb connects first, ending up on a server that refuses
# our cookie), and its server resets whenever its last client leaves,
# refusing whoever connects meanwhile (between two tests, on a busy
# machine). Here the number is one whose lock file, socket file and
# abstract socket are all free, the access cookie is the display's own,
# the server never resets (-noreset), and it writes its number
# (-displayfd) only once it takes connections.
set -u

work=$(mktemp -d) || exit 1
xvfb=
# shellcheck disable=SC2317 # called by the EXIT trap
cleanup() {
  if [[ -n $xvfb ]]; then
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT

display_free() {
  [[ ! -e "/tmp/.X$1-lock" && ! -e "/tmp/.X11-unix/X$1" ]] &&
    ! grep -q " @/tmp/.X11-unix/X$1\$" /proc/net/unix
}

# Xvfb writes the number once it takes connections, or ends when the number
# was taken after all; 60 s bound a server that does neither.
xvfb_settled() {
  local deadline=$((SECONDS + 60))
  until [[ -s "$work/display" ]] || ! kill -0 "$xvfb" 2>/dev/null; do
    ((SECONDS < deadline)) || return 1
    sleep 0.05
  done
  [[ -s "$work/display" ]]
}

export XAUTHORITY="$work/xauthority"
for _ in 1 2 3 4 5 6 7 8; do
  number=$((100 + RANDOM % 900))
  display_free "$number" || continue
  : >"$XAUTHORITY"
  xauth -q -f "$XAUTHORITY" add ":$number" . "$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')" ||
    exit 1
  : >"$work/display"
  Xvfb ":$number" -auth "$XAUTHORITY" -displayfd 9 -screen 0 640x480x24 -noreset -nolisten tcp \
    9>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  if xvfb_settled; then
    DISPLAY=":$number" "$@"
    exit
  fi
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  xvfb=
done
echo "on_display.sh: cannot start Xvfb: $(tail -n 3 "$work/xvfb.log" 2>/dev/null)" >&2
exit 1

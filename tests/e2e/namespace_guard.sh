#!/usr/bin/env bash
# Tests the guard of drive.sh that keeps the end-to-end run off real serial
# devices: inside a private mount namespace, e2e_bind_port must refuse a
# node that is not a pty and must refuse to work outside such a namespace;
# for a device name the system lacks, it must make the name the pty inside
# the namespace only. Nothing here opens a device: nodes are only stat()ed.
#
# Usage: namespace_guard.sh BOXSIM WORKDIR
set -uo pipefail
export LC_ALL=C
source "$(dirname "${BASH_SOURCE[0]}")/drive.sh"
E2E_NAME=guard
(($# == 2)) || e2e_die "usage: namespace_guard.sh BOXSIM WORKDIR"
MISSING=vorlix-e2e-missing0 # a device name no system has

# Outside, in this process's own namespace: a forged record of the
# namespace left behind must not make it count as private. (The slave given
# is no pty, so even a broken guard would bind nothing.)
refuses_forged_record() {
  local refusal
  refusal=$(E2E_OUTER_MNTNS='mnt:[forged]' bash -c 'source "$1"; e2e_bind_port ttyS0 /dev/null' \
    guard "$(dirname "${BASH_SOURCE[0]}")/drive.sh" 2>&1) && return 1
  [[ "$refusal" == *"not inside a private mount namespace"* ]]
}

if [[ -z "${E2E_OUTER_MNTNS:-}" ]]; then
  [[ ! -e "/dev/$MISSING" ]] || e2e_die "/dev/$MISSING exists before the run"
  refuses_forged_record || e2e_die "check failed: a forged namespace record is refused"
  e2e_say "ok: a forged namespace record is refused"
  (e2e_enter_namespace "$0" "$@")
  status=$?
  [[ ! -e "/dev/$MISSING" ]] || e2e_die "/dev/$MISSING leaked out of the namespace"
  ((status == 0)) && echo "namespace_guard: PASSED (nothing leaked out of the namespace)"
  exit "$status"
fi

BOXSIM=$1
e2e_init guard "$2"

# refuses COMMAND...: COMMAND (a subshell that may die) fails.
refuses() { ! ("$@") 2>>"$E2E_WORK/refusals.txt"; }

node_of() { stat -c '%F %t:%T' "$1" 2>/dev/null || echo missing; }

e2e_start_boxsim "$BOXSIM"
ttyS0Before=$(node_of /dev/ttyS0)

check "a pty slave counts as a pty node" e2e_is_pty_node "$E2E_PTY"
check "/dev/null does not count as a pty node" refuses e2e_is_pty_node /dev/null
check "binding a non-pty over ttyS0 is refused" refuses e2e_bind_port ttyS0 /dev/null
check "the refusal says why" grep -q 'is not a pty slave' "$E2E_WORK/refusals.txt"
check "ttyS0 is untouched after the refusal" [ "$(node_of /dev/ttyS0)" == "$ttyS0Before" ]
# shellcheck disable=SC2016 # the inner script expands its own arguments
check "binding outside a private mount namespace is refused" \
  refuses env E2E_OUTER_MNTNS="$(readlink /proc/self/ns/mnt)" bash -c \
  'source "$1"; e2e_bind_port ttyS0 "$2"' guard "$(dirname "${BASH_SOURCE[0]}")/drive.sh" "$E2E_PTY"
check "ttyS0 is untouched after that refusal" [ "$(node_of /dev/ttyS0)" == "$ttyS0Before" ]

e2e_bind_port "$MISSING" "$E2E_PTY" 2>>"$E2E_WORK/bind.txt"
check "a missing device name becomes the pty in the namespace" e2e_same_node "/dev/$MISSING" "$E2E_PTY"
check "the rest of /dev still works there" bash -c 'echo ok >/dev/null && [ -c /dev/null ] && [ -e /dev/ptmx ]'
check "the pty stays reachable under /dev/pts" [ -c "$E2E_PTY" ]
e2e_say "PASSED: all $CHECKS checks"

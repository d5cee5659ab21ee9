# shellcheck shell=bash
# wine-prefix.sh: sourced (bash) by the scripts that run Windows programs
# under Wine. wine_prepare_prefix PORT LINE sets up the Wine prefix named by
# WINEPREFIX (made on first use, ~10 s) so that:
#  - COM port PORT is the path LINE (Wine's Ports key; the caller points
#    LINE, a symbolic link, at a pseudo-terminal for each run), and
#  - the prefix reports Windows 7 SP1 workstation (6.1, build 7601), which
#    the clipboard report's operating-system line is checked against. Wine
#    derives that from the registry's version entries when no version is
#    forced; forcing "win7" is avoided because Wine 8 reports it as a server.
# A prefix already set up with the same settings is left as it is. Wine reads
# its port map when its server starts, so the server is ended after writing.
# Needs WINE and WINESERVER (the loader and its server: the host's wine64, or
# those of a Wine root, see wine_use_root) and must run inside
# tests/win/wine-sandbox, where no real serial device can be probed. A
# prefix made for another WINEARCH is made anew.

wine_prepare_prefix() {
  local port=$1 line=$2
  local arch=${WINEARCH:-win64}
  local settings="arch=$arch port=$port line=$line version=6.1.7601-sp1-workstation"
  local stamp=$WINEPREFIX/vorlix-settings
  [[ -f "$stamp" && "$(cat "$stamp")" == "$settings" ]] && return 0
  if [[ -d "$WINEPREFIX" && "$(cat "$stamp" 2>/dev/null)" != "arch=$arch "* ]]; then
    rm -rf "$WINEPREFIX"  # a prefix's architecture is fixed when it is made
  fi
  echo "preparing the Wine prefix $WINEPREFIX" >&2
  "$WINE" wineboot --init >/dev/null 2>&1
  "$WINE" reg add 'HKLM\Software\Wine\Ports' /v "$port" /d "$line" /f >/dev/null
  "$WINE" reg delete 'HKCU\Software\Wine' /v Version /f >/dev/null 2>&1 || true
  local nt='HKLM\Software\Microsoft\Windows NT\CurrentVersion'
  "$WINE" reg add "$nt" /v CurrentVersion /d 6.1 /f >/dev/null
  "$WINE" reg add "$nt" /v CurrentBuildNumber /d 7601 /f >/dev/null
  "$WINE" reg add "$nt" /v CSDVersion /d 'Service Pack 1' /f >/dev/null
  "$WINE" reg add 'HKLM\System\CurrentControlSet\Control\ProductOptions' /v ProductType \
    /d WinNT /f >/dev/null
  "$WINESERVER" -k
  "$WINESERVER" -w
  echo "$settings" >"$stamp"
}

# wine_use_root DIR: sets WINE and WINESERVER to the 32-bit Wine of the root
# that tests/win/wine-sandbox --root laid out, through two small commands it
# writes into DIR (DIR/wine, DIR/wineserver: programs that start them, as
# the harness and the drivers need a file to run), and makes the prefix a
# 32-bit one (WINEARCH=win32), as on 32-bit Windows.
wine_use_root() {
  local dir=$1 in_root
  in_root=$(realpath "$(dirname "${BASH_SOURCE[0]}")/wine-in-root")
  [[ -n "${VORLIX_WINE_ROOT:-}" ]] || { echo "wine_use_root: not inside wine-sandbox --root" >&2; return 1; }
  mkdir -p "$dir"
  printf '#!/bin/sh\nexec %q /usr/lib/wine/wine "$@"\n' "$in_root" >"$dir/wine"
  printf '#!/bin/sh\nexec %q /usr/lib/wine/wineserver "$@"\n' "$in_root" >"$dir/wineserver"
  chmod +x "$dir/wine" "$dir/wineserver"
  WINE=$dir/wine WINESERVER=$dir/wineserver
  export WINEARCH=win32
}

# wine_give_room: where the 32-bit Wine runs under qemu-i386
# (VORLIX_I386_MODE=emulated, set by tests/win/wine-sandbox), a Windows
# program starts and answers several times slower than natively (its code
# is translated as it first runs); there every wait of drive.sh on it
# (e2e_poll, e2e_wait_for and so e2e_wait_dialog, e2e_start_program, ...;
# the clipboard read of e2e_clipboard) allows WINE_ROOM times as long, and
# the scripts scale their own bounds by WINE_ROOM. Only the bounds grow: a
# wait still ends as soon as its state holds, and a state that never comes
# still fails the run. Call it after sourcing drive.sh.
WINE_ROOM=1
# shellcheck disable=SC2317 # the functions it defines are called by the scripts
wine_give_room() {
  [[ "${VORLIX_I386_MODE:-native}" == emulated ]] || return 0
  WINE_ROOM=4
  eval "wine_poll_natively() $(declare -f e2e_poll | tail -n +2)"
  e2e_poll() { wine_poll_natively $(($1 * WINE_ROOM)) "${@:2}"; }
  e2e_wait_for() {
    local seconds=$(($1 * WINE_ROOM)) what=$2
    shift 2
    wine_poll_natively "$seconds" "$@" ||
      e2e_die "timed out after ${seconds}s ($WINE_ROOM times the bound, Wine under emulation) waiting for: $what"
  }
  e2e_clipboard() { timeout $((5 * WINE_ROOM)) xclip -selection clipboard -o >"$1" 2>/dev/null; }
}

# wire_checks.sh: the checks on what the box simulator logged (one line per
# received byte: <microseconds> <box rate> <hex>[ g]), shared by the
# end-to-end runs of the program on Linux and under Wine. Sourced (bash)
# after drive.sh; reads E2E_WORK. Sets MEASURING (the prefix that starts the
# simulator at a real-time priority, where allowed), READ_JITTER_US and
# LATE_US.

# How late the simulator may read a byte (its log holds read times, the
# clock of the pacing checks). Where allowed it runs at a real-time
# priority: then its reads were never more than 0.1 ms late, even with the
# machine's 2 cores overloaded twice; at normal priority up to about 2 ms
# were seen on a busy machine. A command sent without its 10 ms waits shows
# gaps of 1 ms (9600) or less, far below 10 ms less either allowance.
# How late the first bytes of a command may reach the simulator together on
# a busy machine (the pacing judge's lateness, tests/support/PacingJudge.h):
# up to about 10 ms were seen with both cores busy, and at normal priority
# the simulator's own late wake-ups add to it (more than 20 ms was seen). A
# command sent at 5 ms a character still fails: its shortest, "dl 800000",
# falls 45 ms short over its 9 gaps.
if chrt -f 1 true 2>/dev/null; then
  MEASURING=(chrt -f 1)
  READ_JITTER_US=1000
  LATE_US=20000
else
  MEASURING=()
  READ_JITTER_US=3000
  LATE_US=30000
fi

# pacing_ok LINE TEXT RATE [NEWRATE]: from log line LINE the box received
# TEXT and a carriage return at RATE, ungarbled, each byte at least 10 ms
# after the one before; with NEWRATE, one more carriage return follows at
# NEWRATE, ungarbled, at least 200 ms after the one before. The log's times
# are when the simulator read a byte, which may be late by its wake-up
# (READ_JITTER_US) or by the pty's hand-over on a busy machine: the gaps
# are judged by pacing_faults (drive.sh), which late bytes cannot fail
# (up to LATE_US when they are the command's first) while a sender pacing
# too fast still does.
pacing_ok() {
  local hex
  hex=$(e2e_hex "$2\r")
  awk -v from="$1" -v want="$hex" -v rate="$3" -v newrate="${4:-}" -v jitter="$READ_JITTER_US" \
    -v late="$LATE_US" \
    "$E2E_PACING_AWK"'
    BEGIN { n = split(want, w, " "); bad = ""; count = n + (newrate != "") }
    NR >= from && NR < from + n {
      k = NR - from + 1
      if ($3 != w[k] || $2 != rate || NF != 3) bad = bad sprintf(" byte %d is \"%s\" (want %s at %s)", k, $0, w[k], rate)
      if (k > 1 && (mingap == "" || $1 - prev < mingap)) mingap = $1 - prev
      t[k] = $1; least[k] = 10000; prev = $1
    }
    newrate != "" && NR == from + n {
      seen = 1
      if ($3 != "0d" || $2 != newrate || NF != 3) bad = bad sprintf(" switch byte is \"%s\" (want 0d at %s)", $0, newrate)
      t[n + 1] = $1; least[n + 1] = 200000
    }
    END {
      if (NR < from + n - 1) bad = bad " the command is incomplete"
      if (newrate != "" && !seen) bad = bad " no byte after the command"
      if (bad == "") {
        m = pacing_faults(count, t, least, jitter, late, faulty)
        for (f = 1; f <= m; f++) {
          k = faulty[f] + 1
          bad = bad sprintf(" gap before byte %d is %d us", k, t[k] - t[k - 1])
        }
      }
      if (bad != "") { print "pacing:" bad > "/dev/stderr"; exit 1 }
      printf "pacing: shortest gap %d us\n", mingap > "/dev/stderr"
    }' "$E2E_WORK/boxsim.log"
}

# image_on_wire_ok FROM FILE RATE: log lines FROM.. hold FILE's bytes in
# order, all at RATE and ungarbled.
image_on_wire_ok() {
  local count
  count=$(stat -c %s "$2")
  cmp -s <(od -An -v -tx1 "$2" | tr -s ' \n' '\n' | sed '/^$/d') \
    <(awk -v from="$1" -v to=$(($1 + count - 1)) 'NR >= from && NR <= to { print $3 }' "$E2E_WORK/boxsim.log") &&
    awk -v from="$1" -v to=$(($1 + count - 1)) -v rate="$3" \
      'NR >= from && NR <= to && ($2 != rate || NF != 3) { bad = 1 } END { exit bad }' "$E2E_WORK/boxsim.log"
}

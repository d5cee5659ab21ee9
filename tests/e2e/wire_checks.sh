# wire_checks.sh: the checks on what the box simulator logged (one line per
# received byte: <microseconds> <box rate> <hex>[ g]), shared by the
# end-to-end runs of the program on Linux and under Wine. Sourced (bash)
# after drive.sh; reads E2E_WORK. Sets MEASURING (the prefix that starts the
# simulator at a real-time priority, where allowed) and READ_JITTER_US.

# How late the simulator may read a byte (its log holds read times, the
# clock of the pacing checks). Where allowed it runs at a real-time
# priority: then its reads were never more than 0.1 ms late, even with the
# machine's 2 cores overloaded twice; at normal priority up to about 2 ms
# were seen on a busy machine. A command sent without its 10 ms waits shows
# gaps of 1 ms (9600) or less, far below 10 ms less either allowance.
if chrt -f 1 true 2>/dev/null; then
  MEASURING=(chrt -f 1)
  READ_JITTER_US=1000
else
  MEASURING=()
  READ_JITTER_US=3000
fi

# pacing_ok LINE TEXT RATE [NEWRATE]: from log line LINE the box received
# TEXT and a carriage return at RATE, ungarbled, each byte at least 10 ms
# after the one before and the last at least 10 ms per byte after the
# first; with NEWRATE, one more carriage return follows at NEWRATE,
# ungarbled, at least 200 ms after the first. The log's times are when the
# simulator read a byte, which may be late by its wake-up: every bound
# allows READ_JITTER_US.
pacing_ok() {
  local hex
  hex=$(e2e_hex "$2\r")
  awk -v from="$1" -v want="$hex" -v rate="$3" -v newrate="${4:-}" -v jitter="$READ_JITTER_US" '
    BEGIN { n = split(want, w, " "); bad = "" }
    NR >= from && NR < from + n {
      k = NR - from + 1
      if ($3 != w[k] || $2 != rate || NF != 3) bad = bad sprintf(" byte %d is \"%s\" (want %s at %s)", k, $0, w[k], rate)
      if (k == 1) first = $1
      if (k > 1 && $1 - prev < 10000 - jitter) bad = bad sprintf(" gap before byte %d is %d us", k, $1 - prev)
      if (k > 1 && (mingap == "" || $1 - prev < mingap)) mingap = $1 - prev
      prev = $1
    }
    NR == from + n - 1 && $1 - first < (n - 1) * 10000 - jitter {
      bad = bad sprintf(" %d bytes took %d us", n, $1 - first)
    }
    newrate != "" && NR == from + n {
      seen = 1
      if ($3 != "0d" || $2 != newrate || NF != 3) bad = bad sprintf(" switch byte is \"%s\" (want 0d at %s)", $0, newrate)
      if ($1 - prev < 200000 - jitter) bad = bad sprintf(" switch came %d us after the command", $1 - prev)
    }
    END {
      if (NR < from + n - 1) bad = bad " the command is incomplete"
      if (newrate != "" && !seen) bad = bad " no byte after the command"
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

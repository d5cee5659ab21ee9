#!/usr/bin/env bash
# The end-to-end runs' pacing judge (pacing_faults in drive.sh) against the
# table of cases that the C++ judge (tests/support/PacingJudge.h) is checked
# against too, so both judge alike. Prints one line per case; exits 1 when
# any case is judged otherwise than the table says.
#
# Usage: pacing_judge_test.sh CASES_FILE
set -uo pipefail
export LC_ALL=C
source "$(dirname "${BASH_SOURCE[0]}")/drive.sh"
E2E_NAME=pacing_judge
(($# == 1)) || e2e_die "usage: pacing_judge_test.sh CASES_FILE"

awk "$E2E_PACING_AWK"'
  /^#/ || NF == 0 { next }
  {
    name = $1; want = $2; jitter = $3; late = $4
    n = split($5, leastGaps, ",")
    if (split($6, seenGaps, ",") != n) { printf "%s: the gap lists differ in length\n", name; failed = 1; next }
    delete t; delete least; delete faulty
    t[1] = 0
    for (k = 1; k <= n; k++) { t[k + 1] = t[k] + seenGaps[k]; least[k + 1] = leastGaps[k] }
    m = pacing_faults(n + 1, t, least, jitter, late, faulty)
    got = ""
    for (f = 1; f <= m; f++) got = got (got == "" ? "" : ",") faulty[f]
    if (got == "") got = "-"
    ++cases
    if (got == want) printf "ok: %s: %s\n", name, got
    else { printf "FAILED: %s: judged %s, the table says %s\n", name, got, want; failed = 1 }
  }
  END {
    if (cases < 23) { printf "FAILED: only %d cases read\n", cases; failed = 1 }
    exit failed
  }' "$1"

#!/bin/sh
# Runs every case of a test binary in one process and keeps its output in LOG, where the
# result of each case is read by case_result.sh. Passes when the binary ran to its end and
# every failure it had belongs to a case, so that each failed case shows as that case alone;
# fails (printing the output) when it crashed, hung or failed outside any case.
#
#   run_cases.sh BINARY LOG
bin=$1
log=$2
mkdir -p "$(dirname "$log")"
rm -f "$log"
"$bin" --gtest_color=no >"$log" 2>&1
rc=$?
[ "$rc" -eq 0 ] && exit 0
if awk '
  index($0, "[ RUN      ] ") == 1 { name = substr($0, 14); next }
  name != "" && (index($0, "[  FAILED  ] " name " (") == 1 ||
                 index($0, "[  FAILED  ] " name ", where ") == 1) { failed = 1 }
  /^\[==========\] .* ran\./ { ended = 1 }
  END { exit !(ended && failed) }' "$log"; then
  exit 0
fi
cat "$log"
exit "$rc"

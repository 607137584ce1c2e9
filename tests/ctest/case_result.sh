#!/bin/sh
# The result of one case in the output of its binary's run (run_cases.sh): passes when the case
# passed, exits 77 (skipped) when it was skipped, and otherwise prints what the case wrote and
# fails. A binary run in shards leaves one log a shard; the case ran in exactly one of them.
#
#   case_result.sh SUITE.CASE LOG...
name=$1
shift
awk -v name="$name" '
  # A case that never ended in one log does not go on into the next.
  FNR == 1 && inside { exit }
  $0 == "[ RUN      ] " name { inside = 1; file = FILENAME }
  inside { text = text $0 "\n" }
  inside && index($0, "[       OK ] " name " (") == 1 { result = "passed"; exit }
  inside && index($0, "[  SKIPPED ] " name " (") == 1 { result = "skipped"; exit }
  inside && (index($0, "[  FAILED  ] " name " (") == 1 ||
             index($0, "[  FAILED  ] " name ", where ") == 1) { result = "failed"; exit }
  END {
    if (result == "passed") exit 0
    if (result == "skipped") exit 77
    printf "%s", text
    if (!inside) print name " did not run; the output of its binary is in " logs
    else if (result == "") print name " did not end: its binary stopped in it (see " file ")"
    exit 1
  }' logs="$*" "$@"

#!/usr/bin/env bash
# Nothing below app/features/ includes a feature header: the play queue, the scanner, the
# library folders and the records serve every feature, so they may not depend on one. Only the
# program's entry point (app/main.*) assembles the features. Every header folder of the App
# library is on its include path, so a feature header named by its bare file name counts too.
set -uo pipefail
app="$1/app"
mapfile -t feature_headers < <(find "$app/features" -name '*.h' -printf '%f\n' | sort -u)
mapfile -t own_headers < <(find "$app" -path "$app/features" -prune -o -name '*.h' -printf '%f\n' | sort -u)
declare -A is_feature=()
for h in "${feature_headers[@]}"; do is_feature[$h]=1; done
for h in "${own_headers[@]}"; do unset "is_feature[$h]"; done
status=0
while IFS= read -r -d '' file; do
  case "$file" in "$app/features/"* | "$app/main.cpp" | "$app/main.h") continue ;; esac
  while IFS=: read -r line include; do
    include="${include#*\"}"
    include="${include%%\"*}"
    if [[ "$include" == features/* || "$include" == */features/* || -n "${is_feature[$include]:-}" ]]; then
      echo "${file#"$1"/}:$line includes the feature header $include"
      status=1
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file")
done < <(find "$app" \( -name '*.h' -o -name '*.cpp' \) -print0)
exit $status

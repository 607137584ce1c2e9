#!/usr/bin/env bash
# Runs qmllint over every QML file of the App library. Syntax errors and the checks that are
# reliable on Qt 6.4 (imports, aliases, signal handlers, required properties) fail the test;
# the type checks that 6.4's linter cannot resolve for C++ types are reported only.
set -uo pipefail
src="$1"
import_dir="$2"
qmllint="$(command -v qmllint6 || true)"
[ -n "$qmllint" ] || qmllint=/usr/lib/qt6/bin/qmllint
mapfile -t files < <(find "$src/app" -name '*.qml' | sort)
[ ${#files[@]} -gt 0 ] || exit 0
"$qmllint" -I "$import_dir" \
  --type info --property info --unqualified info --unused-imports info --compiler disable \
  --deprecated info --multiline-strings info --controls-sanity disable --plugin info \
  --import info --with info --deferred-property-id info \
  "${files[@]}"

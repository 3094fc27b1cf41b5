#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test suite:
# the C++ layout check, host tests (CTest), page unit and browser tests (node), installer
# under Wine.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh || exit 1
bash scripts/build.sh || exit 1

failed=()
run() {
  local name=$1; shift
  echo "=== $name"
  "$@" || failed+=("$name")
}
run "C++ layout (clang-format)" bash scripts/format-cpp.sh --check
run "host and installer (ctest)" ctest --preset native --output-on-failure
run "page (node --test)" node --test --test-concurrency=1 tests/unit tests/browser
if [ -f tests/wine/run.sh ]; then
  run "installer under Wine" bash tests/wine/run.sh
fi

if ((${#failed[@]})); then
  echo "FAILED suites: ${failed[*]}"
  exit 1
fi
echo "All suites passed."

#!/usr/bin/env bash
# Builds everything and runs every test. Usage: ./test.sh [preset], preset default, asan or tsan.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
preset=${1:-default}
cd "$here"
./setup.sh
cmake --preset "$preset"
cmake --build --preset "$preset"
ctest --preset "$preset"

#!/usr/bin/env bash
# Builds the program and starts it; arguments are handed to the program (a disc folder, a VOB or
# IFO file, or a project file to open).
#   QUILLMOOR_BUILD_DIR   build folder (default build/release)
#   QUILLMOOR_WERROR=ON   warnings are errors, as the project's own checks build it
#   --build-only          as the first argument: build, do not start
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${QUILLMOOR_BUILD_DIR:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUILLMOOR_WERROR="${QUILLMOOR_WERROR:-OFF}" >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target quillmoor
if [ "${1:-}" = "--build-only" ]; then
  exit 0
fi
exec "$build/DvdGui/quillmoor" "$@"

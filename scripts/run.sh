#!/usr/bin/env bash
# Builds the project and starts what runs today.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${QUILLMOOR_BUILD_DIR:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --parallel "$(nproc)"
if [ -x "$build/DvdGui/quillmoor" ]; then
  exec "$build/DvdGui/quillmoor" "$@"
fi
echo "The application window is not built yet; running the model checks instead."
exec ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)"

#!/usr/bin/env bash
# Writes one PNG per window of the window program into DIR: builds the tour program when needed and runs
# it on a virtual X screen. Usage: scripts/screenshots.sh DIR [BUILD-FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 1 ]; then
  echo "usage: scripts/screenshots.sh DIR [BUILD-FOLDER]" >&2
  exit 2
fi
out=$(realpath -m "$1")
build=${2:-build}
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja >/dev/null
fi
cmake --build "$build" -j2 --target corvane-tour
mkdir -p "$out"
export QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu"
export QTWEBENGINE_DISABLE_SANDBOX=1
xvfb-run -a -s "-screen 0 1280x900x24" "$build/bin/corvane-tour" "$out"

#!/usr/bin/env bash
# The core library must not depend on Qt: fail when a file under src/core includes a Qt header.
set -euo pipefail
cd "$(dirname "$0")/.."
if hits=$(grep -rnE '^\s*#\s*include\s*[<"](Q[A-Za-z]+|Qt[A-Za-z]*/)' src/core); then
    echo "src/core must not include Qt headers:" >&2
    echo "$hits" >&2
    exit 1
fi

#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Corvane need.
# Idempotent: packages already present are left alone. Runs apt-get as root or through sudo.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config clang-format
  # toolchain: a compiler cache, so that a fresh clone builds from what an earlier build compiled
  ccache
  # recipient database: embedded Firebird 3 engine, client library, headers, isql for the benchmark
  firebird3.0-server-core libfbclient2 firebird-dev firebird3.0-utils
  # mail, text and file formats
  libgmime-3.0-dev libcurl4-openssl-dev libssl-dev zlib1g-dev libfreexl-dev libzip-dev libpugixml-dev
  # mail: the content type of each attachment, from the shared MIME database (read through GIO)
  shared-mime-info
  # mail: domain names beyond ASCII written as IDNA (punycode) in headers and the envelope
  libidn2-dev
  # user interface
  qt6-base-dev qt6-webengine-dev qt6-svg-dev libgl-dev
  # user interface: Japanese, Chinese and Korean text in every field
  fonts-noto-cjk
  # tests
  libgtest-dev libgmock-dev
  # tests: the libFuzzer targets (clang with its fuzzer and sanitizer runtimes)
  clang libclang-rt-14-dev
  # tests: Debian's own Python with the modules the tests use (parsing mail, writing spreadsheets)
  python3 python3-openpyxl
  # tests: an independent DKIM verifier (dkimpy; PyNaCl for Ed25519 signatures)
  python3-dkim python3-nacl
  # tests: real mail servers on 127.0.0.1 (SMTP: aiosmtpd; POP3: dovecot), TLS certificates
  python3-aiosmtpd dovecot-pop3d openssl
  # tests: the grid printout's PDF file read back as text
  poppler-utils
  # screenshots: the window tour runs on a virtual X server
  xvfb xauth
  # benchmark: Postfix's smtp-sink and smtp-source (the mail server itself stays unconfigured and off)
  postfix
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}" >&2
SUDO=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then SUDO=(sudo); else
    echo "These packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
    exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
# Postfix is installed for its test tools only: "No configuration" leaves it without a main.cf, so no
# mail server starts and ports 25 and 587 stay free for the tests.
if printf '%s\n' "${missing[@]}" | grep -qx postfix; then
  echo "postfix postfix/main_mailer_type select No configuration" | "${SUDO[@]}" debconf-set-selections
fi
"${SUDO[@]}" apt-get update -q
"${SUDO[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"

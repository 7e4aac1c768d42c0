#!/usr/bin/env bash
# Installs what the build, the tests and the demo need (Debian 12, as root).
# Idempotent: asks apt only for packages that are missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ ccache pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql libgl-dev
  # Qt's own dialogs (file, print, question boxes) in the plant's language
  qt6-translations-l10n
  libsqlite3-dev libpq-dev
  fonts-liberation2 fontconfig poppler-utils
  postgresql
  xvfb xauth
  # the desktop launcher's test types into r20-host's windows as a person would
  xdotool
  python3 python3-openpyxl
  libxlsxwriter-dev
  # digital signatures: Poppler's Qt frontend signs and checks with NSS;
  # the tests make their certificates with openssl and a token's database
  # with NSS's tools
  libpoppler-qt6-dev libnss3-dev libnss3-tools openssl
  cups cups-client printer-driver-cups-pdf libcups2-dev
  dpkg-dev
  # the package checks: lintian, hardening-check (devscripts), the C API's
  # reference (doxygen) and the manual pages rendered (man-db)
  lintian devscripts doxygen man-db
  # the fuzz targets: clang and its runtime libraries (libFuzzer, sanitizers)
  clang-14 libclang-rt-14-dev
  # the formatting check (.clang-format)
  clang-format-14
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: missing packages (${missing[*]}); run as root to install them" >&2
  exit 1
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null

#!/usr/bin/env bash
# Installs whatever the build, the program and the tests need from Debian 12's
# packages, and nothing when everything is already there.
set -euo pipefail

PACKAGES=(
    g++ cmake ninja-build pkg-config
    qt6-base-dev qt6-tools-dev qt6-tools-dev-tools qt6-documentation-tools
    # Charts' CMake package needs OpenGL's, which Debian 12 ships apart from qt6-base-dev.
    qt6-charts-dev libqt6opengl6-dev
    libqt6sql6-sqlite libsqlite3-dev sqlite3
    postgresql libpq-dev
    fonts-liberation2 fontconfig
    xvfb xdotool xclip openbox x11-utils imagemagick poppler-utils
    clang libclang-rt-14-dev clang-format
)

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if ((${#missing[@]} == 0)); then
    exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=()
if [[ $(id -u) -ne 0 ]]; then
    if ! command -v sudo >/dev/null; then
        echo "These packages are missing and sudo is not installed: run this once as root." >&2
        exit 1
    fi
    SUDO=(sudo)
fi
"${SUDO[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"

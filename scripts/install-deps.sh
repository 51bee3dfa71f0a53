#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Tolvane need,
# only those that are missing. Uses sudo when not run as root.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev
    qt6-svg-dev libqt6svg6 qt6-qpa-plugins qt6-wayland
    qt6-tools-dev qt6-l10n-tools qt6-tools-dev-tools qt6-translations-l10n
    libqt6sql6-sqlite libdtl-dev
    libseccomp-dev
    clang-format
    desktop-file-utils appstream groff-base man-db
    fonts-dejavu-core
)
# Extra packages a caller asks for (the test command adds its own).
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing Debian packages: ${missing[*]}" >&2
if [ "$(id -u)" -eq 0 ]; then
    sudo=()
elif command -v sudo >/dev/null; then
    sudo=(sudo)
else
    echo "Not root and no sudo: please install ${missing[*]} yourself." >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
# Another install may hold the package lock for a while (a second build, an update).
lock=(-o DPkg::Lock::Timeout=300)
"${sudo[@]}" apt-get "${lock[@]}" update -qq
"${sudo[@]}" apt-get "${lock[@]}" install -y -qq --no-install-recommends "${missing[@]}"

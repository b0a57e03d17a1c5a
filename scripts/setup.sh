#!/usr/bin/env bash
# Installs what building, running and testing need on a Debian 12 machine: the Debian
# packages (with sudo when not root) and the pinned icon-font packages from npm. clang-format is
# pinned to version 14, the one whose output the committed code matches (make format-check).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(build-essential cmake ninja-build pkg-config git
          qt6-base-dev qt6-svg-dev qt6-serialport-dev qt6-gtk-platformtheme
          libboost-stacktrace-dev libgl-dev fonts-open-sans nodejs npm
          nlohmann-json3-dev python3 clang-format-14 clang libclang-rt-14-dev qt6-l10n-tools openssl
          zlib1g-dev
          dpkg-dev librsvg2-bin desktop-file-utils appstream lintian)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    # nodejs/npm may come from elsewhere; only ask for them when the commands are missing.
    case "$p" in
      nodejs) command -v node >/dev/null 2>&1 && continue ;;
      npm) command -v npm >/dev/null 2>&1 && continue ;;
    esac
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing Debian packages: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The icon fonts: reinstall when missing or when the lock file is newer than the install.
stamp=node_modules/.package-lock.json
if [ ! -f "$stamp" ] || [ package-lock.json -nt "$stamp" ]; then
  echo "Installing the pinned icon-font packages"
  npm ci --ignore-scripts --no-audit --no-fund
fi

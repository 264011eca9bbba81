#!/usr/bin/env bash
# Installs what building, testing and running Corridor need, from Debian's packages. Idempotent:
# it asks apt only for what is missing.
set -euo pipefail
packages=(g++ cmake make pkg-config libncurses-dev libsodium-dev libasound2-dev libgtest-dev
  libgmock-dev libvterm-dev tmux dialog whiptail ncurses-term faketime procps
  libchafa-dev libglib2.0-dev libpng-dev libsixel-bin locales chafa
  debhelper fakeroot lintian openssh-server openssh-client)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: missing packages: ${missing[*]} (run as root, or install them)" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Installs the Debian packages and tools Dropnest needs to build, run and test, skipping what is present.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-multimedia-dev qt6-image-formats-plugins qcoro-qt6-dev
  libgl-dev libx11-dev libxi-dev libxfixes-dev libxtst-dev libglib2.0-dev
  # tools the app drives
  ffmpeg imagemagick 7zip p7zip-full zip unzip tar openssl xdg-utils
  # tests: virtual X server, pointer driving, window inspection, a system tray host
  xvfb xauth xdotool x11-utils trayer
  # tests: a private session bus for the file manager stand-in
  dbus-daemon
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# npm fetches gifski; a Node.js installed outside Debian's packages serves as well.
if ! command -v npm >/dev/null 2>&1; then missing+=(npm); fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing missing packages: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# gifski is not packaged for Debian 12; its npm package ships a Linux binary.
gifski_version=1.7.1
if ! command -v gifski >/dev/null 2>&1; then
  echo "Installing gifski ${gifski_version} from the npm registry"
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  (cd "$tmp" && npm pack --silent "gifski@${gifski_version}" >/dev/null && tar xzf "gifski-${gifski_version}.tgz")
  "${sudo_cmd[@]}" install -m 0755 "$tmp/package/bin/debian/gifski" /usr/local/bin/gifski
fi

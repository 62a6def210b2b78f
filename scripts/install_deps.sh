#!/usr/bin/env bash
# Installs the Debian packages and tools Dropnest needs to build, run and test, skipping what is present.
# Every step that fails says what failed and what to do about it.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config python3
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-multimedia-dev qt6-image-formats-plugins qcoro-qt6-dev
  libgl-dev libx11-dev libxi-dev libxfixes-dev libxtst-dev libglib2.0-dev
  # tools the app drives
  ffmpeg imagemagick 7zip p7zip-full zip unzip tar openssl xdg-utils yt-dlp gallery-dl
  # file-type icons where the session names no icon theme
  adwaita-icon-theme hicolor-icon-theme
  # tests: virtual X server, pointer driving, window inspection, a system tray host, a window manager
  xvfb xauth xdotool x11-utils trayer openbox
  # tests: a private session bus, the accessibility bus and its Python client, desktop entry checks
  dbus-daemon at-spi2-core python3-pyatspi gir1.2-atspi-2.0 python3-gi desktop-file-utils
  # tests: the login shells commands must be safe under
  zsh fish
)

fail() {
  echo "install_deps: $1" >&2
  echo "install_deps: what to do: $2" >&2
  exit 1
}

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null 2>&1 ||
    fail "packages are missing and you are not root, but sudo is not installed" \
      "run 'make deps' as root once, or install sudo"
  sudo_cmd=(sudo)
fi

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
  "${sudo_cmd[@]}" apt-get update -qq ||
    fail "'apt-get update' failed, so the package lists could not be read" \
      "check the network connection and the sources in /etc/apt/sources.list, then run 'make deps' again"
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" ||
    fail "'apt-get install' failed for: ${missing[*]}" \
      "read apt-get's message above; another package manager may be running (wait and retry), or a package may be missing from your sources"
fi

# gifski is not packaged for Debian 12; its npm package ships a Linux binary.
gifski_version=1.7.1
if ! command -v gifski >/dev/null 2>&1; then
  echo "Installing gifski ${gifski_version} from the npm registry"
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  (cd "$tmp" && npm pack --silent "gifski@${gifski_version}" >/dev/null && tar xzf "gifski-${gifski_version}.tgz") ||
    fail "gifski ${gifski_version} could not be fetched from the npm registry" \
      "check that 'npm view gifski@${gifski_version}' works (network, npm proxy settings), or put a gifski binary on your PATH; everything but GIF conversion works without it"
  "${sudo_cmd[@]}" install -m 0755 "$tmp/package/bin/debian/gifski" /usr/local/bin/gifski ||
    fail "gifski could not be copied to /usr/local/bin" "make sure /usr/local/bin is writable by root"
fi

#!/usr/bin/env bash
# Installs every Debian package Zelmora needs to build, test and run.
# Idempotent and non-interactive: apt-get runs only when something is missing.
# `install-deps.sh web` adds what the web client's build and its browser
# test need (emscripten, the tools to unpack Debian source packages,
# Chromium and a WebSocket client for Python).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang-format
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libspdlog-dev libfmt-dev nlohmann-json3-dev libcli11-dev libtweeny-dev
  uuid-dev libstb-dev libfast-float-dev libssl-dev
  libsqlite3-dev libsqlitecpp-dev
  libpqxx-dev postgresql
  libhiredis-dev redis-server
  libboost-dev libboost-system-dev
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev libsdl2-gfx-dev
  fonts-dejavu-core sound-theme-freedesktop
  python3 curl sqlite3 ccache
)
if [ "${1:-}" = web ]; then
  packages+=(emscripten dpkg-dev xz-utils gzip chromium python3-websocket)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Builds the libraries of the web client for WebAssembly from Debian's own
# source packages: SDL2, FreeType, SDL2_ttf, SDL2_image (PNG through its
# bundled stb_image) and SDL2_mixer (WAV, and Ogg Vorbis through its bundled
# stb_vorbis, for the sound theme's .oga files). emscripten's ports download
# their sources from elsewhere, so they cannot be used here.
#
#   scripts/build-web-deps.sh DIR    # DIR/prefix gets the headers and libraries
#
# apt is pointed at a source list, state and cache inside DIR, so the
# system's apt configuration is untouched. Each library is built once: a
# stamp file beside the prefix keeps reruns instant.
set -euo pipefail

dir=$(realpath -m "${1:?usage: build-web-deps.sh DIR}")
jobs=${JOBS:-4}
prefix=$dir/prefix
mkdir -p "$dir"/apt/{state/lists/partial,cache/archives/partial} "$dir/src" "$prefix"
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

cat >"$dir/apt/sources.list" <<'EOF'
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main
EOF
apt_opts=(-o "Dir::Etc::SourceList=$dir/apt/sources.list" -o "Dir::Etc::SourceParts=/dev/null"
  -o "Dir::State=$dir/apt/state" -o "Dir::Cache=$dir/apt/cache" -o "APT::Sandbox::User=root")

# Source package name, the folder prefix dpkg-source unpacks it into.
packages=(libsdl2 freetype libsdl2-ttf libsdl2-image libsdl2-mixer openssl)

fetch() {
  local pkg=$1
  if compgen -G "$dir/src/$pkg-[0-9]*/" >/dev/null; then return; fi
  if [ ! -s "$dir/apt/state/lists/lock" ] && ! compgen -G "$dir/apt/state/lists/*Sources*" >/dev/null; then
    apt-get "${apt_opts[@]}" -qq update
  fi
  (cd "$dir/src" && apt-get "${apt_opts[@]}" -qq source --download-only "$pkg" >/dev/null &&
    dpkg-source -x --no-check "$(ls -t "$pkg"_*.dsc | head -1)" >/dev/null)
}

srcdir() {
  local found
  found=$(compgen -G "$dir/src/$1-[0-9]*/" | head -1)
  [ -n "$found" ] || { echo "web deps: no unpacked source of $1" >&2; exit 1; }
  echo "$found"
}

# Configures, builds and installs one CMake project into the prefix.
build() {
  local name=$1 src=$2
  shift 2
  local stamp=$prefix/.built-$name
  [ -f "$stamp" ] && return
  echo "web deps: building $name"
  rm -rf "$dir/build/$name"
  emcmake cmake -S "$src" -B "$dir/build/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" >"$dir/build-$name.log" 2>&1 ||
    { tail -30 "$dir/build-$name.log"; exit 1; }
  cmake --build "$dir/build/$name" -j "$jobs" >>"$dir/build-$name.log" 2>&1 &&
    cmake --install "$dir/build/$name" >>"$dir/build-$name.log" 2>&1 ||
    { tail -30 "$dir/build-$name.log"; exit 1; }
  touch "$stamp"
}

for p in "${packages[@]}"; do fetch "$p"; done

build sdl2 "$(srcdir libsdl2)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
  -DSDL_PTHREADS=OFF -DSDL_THREADS=OFF
build freetype "$(srcdir freetype)" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON \
  -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
build sdl2-ttf "$(srcdir libsdl2-ttf)" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF \
  -DSDL2TTF_SAMPLES=OFF -DSDL2_DIR="$prefix/lib/cmake/SDL2" \
  -DFREETYPE_INCLUDE_DIRS="$prefix/include/freetype2" -DFREETYPE_LIBRARY="$prefix/lib/libfreetype.a"
build sdl2-image "$(srcdir libsdl2-image)" -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_SAMPLES=OFF \
  -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_PNG=ON \
  -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF \
  -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_GIF=OFF -DSDL2IMAGE_SVG=OFF -DSDL2_DIR="$prefix/lib/cmake/SDL2"
# A new name whenever its options change, so a folder built before rebuilds it.
build sdl2-mixer-vorbis "$(srcdir libsdl2-mixer)" -DSDL2MIXER_VENDORED=OFF \
  -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_WAVE=ON -DSDL2MIXER_CMD=OFF \
  -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF \
  -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=STB -DSDL2_DIR="$prefix/lib/cmake/SDL2"
# libcrypto only: no sockets, threads, engines or assembly in a browser.
if [ ! -f "$prefix/.built-openssl" ]; then
  echo "web deps: building openssl (libcrypto)"
  src=$(srcdir openssl)
  (cd "$src" && make distclean >/dev/null 2>&1 || true
    CC=emcc AR=emar RANLIB=emranlib ./Configure linux-generic32 no-asm no-threads no-shared \
      no-dso no-engine no-tests no-sock no-ui-console no-afalgeng no-async \
      --prefix="$prefix" --libdir=lib >"$dir/build-openssl.log" 2>&1 &&
      make -j "$jobs" build_generated libcrypto.a >>"$dir/build-openssl.log" 2>&1 &&
      mkdir -p "$prefix/include" "$prefix/lib" && cp -r include/openssl "$prefix/include/" &&
      cp libcrypto.a "$prefix/lib/") || { tail -30 "$dir/build-openssl.log"; exit 1; }
  touch "$prefix/.built-openssl"
fi
echo "web deps: ready in $prefix"

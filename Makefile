# Thin wrapper over the CMake presets. `make run` plays, `make test` runs every test.
PRESET ?= release
JOBS ?= $(shell nproc)
FUZZ_RUNS ?= 20000
BUILD := build/$(PRESET)
# ccache keys on paths relative to the checkout, so clones share one cache.
export CCACHE_BASEDIR ?= $(CURDIR)
export CCACHE_MAXSIZE ?= 20G
# Debian's emscripten finds its JavaScript modules here.
export NODE_PATH ?= /usr/share/nodejs

.PHONY: all deps configure build run test test-web test-asan test-tsan bench fuzz format format-check clean web

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake --preset $(PRESET) > /dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Only what the game needs: the client (or, without a display, the simulator)
# and what they link, not the tests and fuzzers.
run: configure
	@if [ -n "$${DISPLAY:-}$${WAYLAND_DISPLAY:-}" ]; then \
	  cmake --build $(BUILD) -j $(JOBS) --target zelmora; \
	else cmake --build $(BUILD) -j $(JOBS) --target zelmora-sim; fi
	@bash scripts/run.sh $(BUILD)

# Every test, the browser tests (label web) included; test-web runs only those.
test: build
	@bash scripts/install-deps.sh web
	@ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure $(CTEST_ARGS)

test-web: build
	@bash scripts/install-deps.sh web
	@ctest --test-dir $(BUILD) -j 2 --output-on-failure -L web

# Address and undefined-behaviour sanitizers: every test.
# The browser tests exercise the web build, not the sanitized one.
test-asan:
	@$(MAKE) --no-print-directory test PRESET=asan CTEST_ARGS="-LE web"

# Thread sanitizer: only the tests of the code that runs threads (label
# "threads"), and only what they need is built.
test-tsan:
	@$(MAKE) --no-print-directory test PRESET=tsan CTEST_ARGS="-LE web"

bench: build
	@bash scripts/bench.sh $(BUILD)

# The web client (build/web/site/), with SDL2 and its helpers built for wasm
# from Debian's source packages once into build/web-deps/.
web:
	@bash scripts/install-deps.sh web
	@bash scripts/build-web-deps.sh build/web-deps
	@cmake --preset web > /dev/null
	@cmake --build build/web -j $(JOBS)

# libFuzzer targets (clang), each for a short fixed number of runs.
fuzz: deps
	@bash scripts/fuzz.sh build/fuzz $(FUZZ_RUNS)

CXX_SOURCES = git ls-files '*.h' '*.cc' '*.cpp'

format:
	@$(CXX_SOURCES) | xargs -r clang-format -i

# Fails, naming the files, when a tracked source is not formatted.
format-check: deps
	@$(CXX_SOURCES) | xargs -r clang-format --dry-run -Werror

clean:
	rm -rf build

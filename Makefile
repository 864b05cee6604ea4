# Thin wrapper over the CMake presets. `make run` plays, `make test` runs every test.
PRESET ?= release
JOBS ?= $(shell nproc)
FUZZ_RUNS ?= 20000
BUILD := build/$(PRESET)
# ccache keys on paths relative to the checkout, so clones share one cache.
export CCACHE_BASEDIR ?= $(CURDIR)
export CCACHE_MAXSIZE ?= 20G

.PHONY: all deps configure build run test test-asan bench fuzz format clean

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake --preset $(PRESET) > /dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@bash scripts/run.sh $(BUILD)

test: build
	@ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure

test-asan:
	@$(MAKE) --no-print-directory test PRESET=asan

bench: build
	@bash scripts/bench.sh $(BUILD)

# libFuzzer targets (clang), each for a short fixed number of runs.
fuzz: deps
	@bash scripts/fuzz.sh build/fuzz $(FUZZ_RUNS)

format:
	@git ls-files '*.h' '*.cc' '*.cpp' | xargs -r clang-format -i

clean:
	rm -rf build

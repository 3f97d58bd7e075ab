# The entry points a newcomer needs. Everything installs through scripts/install-deps.
# Three configurations: the everyday one (make test, RelWithDebInfo in build/dev), Release
# (make bench, build/release) and AddressSanitizer with UndefinedBehaviorSanitizer (make
# asan-test, Debug in build/asan). Another one: make test BUILD=build/debug BUILD_TYPE=Debug.
JOBS   ?= $(shell nproc)
BUILD  ?= build/dev
BUILD_TYPE ?= RelWithDebInfo
CMAKE_FLAGS ?=
BENCH ?=

FUZZ_SECONDS ?= 10

.PHONY: deps configure build run test bench asan-test fuzz clean

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/bin/kesmarilo $(ARGS)

test: build
	@cd $(BUILD) && ctest -j $(JOBS) --output-on-failure --timeout 600

# make bench BENCH=engine: only bench/engine's benchmark, built and run.
bench: deps
	@cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKP_BUILD_TESTS=OFF >/dev/null
	@cmake --build build/release -j $(JOBS) $(if $(BENCH),--target $(BENCH)_bench)
	@for b in build/release/benchmarks/$(if $(BENCH),$(BENCH)_bench,*); do \
	  [ -x "$$b" ] && echo "== $$b" && "$$b" || true; done

asan-test:
	@$(MAKE) test BUILD=build/asan BUILD_TYPE=Debug CMAKE_FLAGS="-DKP_SANITIZE=ON"

# The libFuzzer targets of fuzz/, built with clang in build/fuzz (a configuration of their own),
# each run FUZZ_SECONDS seconds from its seed corpus; prints each one's "Done N runs" line.
fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DKP_FUZZ=ON -DKP_BUILD_TESTS=OFF -DKP_BUILD_BENCH=OFF >/dev/null
	@cmake --build build/fuzz -j $(JOBS) --target fuzz_targets
	@scripts/run-fuzz build/fuzz $(FUZZ_SECONDS)

clean:
	rm -rf build

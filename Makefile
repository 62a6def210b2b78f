# Dropnest: `make run` to start it, `make test` to run the whole suite. Both install what is missing first.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
CTEST_JOBS ?= 2

.PHONY: deps configure build run test bench clean

deps:
	@scripts/install_deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR)

run: build
	@scripts/run.sh $(BUILD_DIR)/bin/dropnest

test: build
	@ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(CTEST_JOBS)

bench: build
	@scripts/run_benchmarks.sh $(BUILD_DIR)

clean:
	@rm -rf $(BUILD_DIR)

# Dropnest: `make run` to start it, `make test` to run the whole suite. Both install what is missing first.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
CTEST_JOBS ?= 2
PREFIX ?= /usr/local

.PHONY: deps configure build run test bench fuzz clean install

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

# Release build in a folder of its own, so the build of `make test` stays as it is; the report goes to
# $(BUILD_DIR)/bench/report.json and report.md.
bench: deps
	@cmake -S . -B $(BUILD_DIR)/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD_DIR)/release --target benchmarks
	@scripts/run_benchmarks.sh $(BUILD_DIR)/release $(BUILD_DIR)/bench

# The fuzz programs for longer than `make test` runs them, with a new seed each time (printed, to repeat a run).
FUZZ_ROUNDS ?= 20000
FUZZ_SEED ?= $(shell date +%s)
fuzz: build
	@$(BUILD_DIR)/tests/engine_fuzz_codec --rounds $$(( $(FUZZ_ROUNDS) * 30 )) --seed $(FUZZ_SEED)
	@DROPNEST_BIN_DIR=$(CURDIR)/$(BUILD_DIR)/bin scripts/with_xvfb.sh $(BUILD_DIR)/tests/host_fuzz_channel_handlers --rounds $(FUZZ_ROUNDS) --seed $(FUZZ_SEED)

# Installs what `make build` made (building it first if there is nothing yet) under $(DESTDIR)$(PREFIX).
install:
	@test -x $(BUILD_DIR)/bin/dropnest || $(MAKE) build
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

clean:
	@rm -rf $(BUILD_DIR)

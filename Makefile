# The project's front door. `make run` and `make test` do all set-up on a fresh Debian 12.
JOBS       ?= $(shell nproc)
BUILD_DIR  ?= build
BENCH_DIR  ?= build-bench
FUZZ_DIR   ?= build-fuzz
FUZZ_SECONDS ?= 60
CMAKE_ARGS ?=

.PHONY: all deps configure build run test soak check format-check check-includes bench fuzz screenshots format clean

all: build

deps:
	@bash scripts/install-deps.sh

$(BUILD_DIR)/build.ninja: | deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" $(CMAKE_ARGS)

configure: deps $(BUILD_DIR)/build.ninja

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	bash scripts/run-with-double.sh $(BUILD_DIR)

# The style gate runs first: it takes seconds, the build minutes.
test: check build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) --timeout 600

# Long runs of the kill tests, outside make test.
soak: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen TARVELLO_RESTORE_KILL_RUNS=1000 \
	  ./tests/features/backup/data/backup_data_tests --gtest_filter='ZipRestoreKillTest.*'

# Optimised and clang builds warn about other things than the Debug build that make test
# gates (the optimiser's guesses at uninitialised values); they report them, not fail.
bench: deps
	cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVELLO_BUILD_TESTS=OFF \
	  -DCMAKE_COMPILE_WARNING_AS_ERROR=OFF
	cmake --build $(BENCH_DIR) -j $(JOBS)
	@for b in $(BENCH_DIR)/bench/*; do [ -x "$$b" ] && echo "== $$b" && QT_QPA_PLATFORM=offscreen "$$b" || true; done

fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DTARVELLO_FUZZ=ON -DTARVELLO_BUILD_TESTS=OFF -DTARVELLO_BUILD_BENCH=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=OFF
	cmake --build $(FUZZ_DIR) -j $(JOBS)
	@for f in $(FUZZ_DIR)/fuzz/*; do [ -x "$$f" ] || continue; n=$$(basename $$f); \
	  mkdir -p fuzz/corpus/$$n fuzz/work/$$n; echo "== $$n"; \
	  "$$f" -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=2048 -artifact_prefix=fuzz/corpus/$$n/crash- fuzz/work/$$n fuzz/corpus/$$n || true; done

# Rendered on a real display: every test runs on the xcb platform, each under an X server
# of its own that it starts itself (tests/support/test_main.cpp: no DISPLAY is passed on),
# so parallel jobs never share a display or take each other's window activation.
screenshots: build
	cd $(BUILD_DIR) && env -u DISPLAY QT_QPA_PLATFORM=xcb TARVELLO_SCREENSHOT_DIR=$(CURDIR)/$(BUILD_DIR)/screenshots \
	  ctest -j $(JOBS) --output-on-failure --timeout 600
	@echo "screenshots in $(CURDIR)/$(BUILD_DIR)/screenshots"

SOURCE_DIRS := src tests bench fuzz tools

format:
	@find $(SOURCE_DIRS) -name '*.cpp' -o -name '*.h' | xargs clang-format -i

format-check: | deps
	@find $(SOURCE_DIRS) -name '*.cpp' -o -name '*.h' | xargs clang-format --dry-run --Werror
	@echo "format-check: every file is formatted"

check-includes:
	@bash scripts/check-includes.sh

check: format-check check-includes

clean:
	rm -rf $(BUILD_DIR) $(BENCH_DIR) $(FUZZ_DIR)

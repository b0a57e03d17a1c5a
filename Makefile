# make run   builds, then starts the program with a simulated stage
# make test  builds and runs every test
# make bench builds and runs the benchmarks
# make fuzz  builds the fuzz targets with clang and runs each for FUZZ_SECONDS (default 60)
# make package builds the Debian package quorvane_<version>_amd64.deb in the build folder
# make translations  collects the user-visible texts into translations/quorvane_en.ts (lupdate)
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
LUPDATE ?= $(firstword $(wildcard /usr/lib/qt6/bin/lupdate) $(shell command -v lupdate 2>/dev/null) lupdate)
# Every folder of user-visible texts; the tests, tools and benchmarks hold none.
TRANSLATED_SOURCES = $(wildcard main.cpp src HalvexWidgets HalvexPlotWidgets HalvexDeviceFinder HalvexFileFunctions HalvexFilePathChecker PlotKit)

FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = fuzz_identity_reply fuzz_journal_reader fuzz_stage_reply fuzz_version

.PHONY: all setup configure build run test bench clean format fuzz translations package

all: build

setup:
	@./scripts/setup.sh

configure: setup
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	./$(BUILD_DIR)/quorvane --simulate

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

package: build
	@cmake --build $(BUILD_DIR) --target package

bench: build
	@for b in $(BUILD_DIR)/bench/bench_*; do [ -x "$$b" ] && echo "== $$b" && "$$b"; done; true

# Seeds stay as committed; what a run finds goes to its own corpus in the fuzz tree.
fuzz: setup
	@cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DQUORVANE_FUZZ=ON -DQUORVANE_BUILD_TESTS=OFF -DQUORVANE_BUILD_BENCH=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target $(FUZZ_TARGETS)
	@set -e; for t in $(FUZZ_TARGETS); do \
	  name=$${t#fuzz_}; mkdir -p $(FUZZ_DIR)/corpus/$$name $(FUZZ_DIR)/artifacts/$$name; \
	  echo "== $$t ($(FUZZ_SECONDS) s)"; \
	  QT_QPA_PLATFORM=offscreen ./$(FUZZ_DIR)/fuzz/$$t -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=2048 \
	    -max_len=8192 -print_final_stats=1 -artifact_prefix=$(FUZZ_DIR)/artifacts/$$name/ \
	    $(FUZZ_DIR)/corpus/$$name fuzz/corpus/$$name; \
	done
translations:
	@mkdir -p translations
	$(LUPDATE) -silent -no-obsolete -locations relative -extensions cpp,h -source-language en -target-language en $(TRANSLATED_SOURCES) -ts translations/quorvane_en.ts

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR)

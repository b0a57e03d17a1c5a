# make run   builds, then starts the program with a simulated stage
# make test  builds and runs every test
# make bench builds and runs the benchmarks
# make fuzz  builds the fuzz targets with clang and runs each for FUZZ_SECONDS (default 60)
# make package builds the Debian package quorvane_<version>_amd64.deb in the build folder
# make translations  collects the user-visible texts into translations/quorvane_en.ts (lupdate)
# make format  formats the code; make format-check only checks it (as CI does)
# make tsan  builds the model tests and the simulated stage's with ThreadSanitizer in TSAN_DIR and
#            runs them (not part of CI: a tree of its own and several minutes)
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# A compiler cache, where the machine has one, makes a rebuild after a small change quick.
CCACHE ?= $(shell command -v ccache 2>/dev/null)
LAUNCHER = $(if $(CCACHE),-DCMAKE_CXX_COMPILER_LAUNCHER=$(CCACHE))
# The formatter's output changes between its major versions; this one is Debian 12's (setup.sh).
CLANG_FORMAT ?= clang-format-14

FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
TSAN_DIR ?= build-tsan
# Qt is not built with ThreadSanitizer: what its own code allocates, copies and frees is left out
# (ignore_noninstrumented_modules), and tools/tsan.supp names the hand-offs that remain, each with
# its reason. QProcess forks with threads running and the child only execs: it is let live.
TSAN_OPTIONS_RUN = suppressions=$(CURDIR)/tools/tsan.supp ignore_noninstrumented_modules=1 history_size=4 \
  second_deadlock_stack=1 die_after_fork=0

FUZZ_TARGETS = fuzz_identity_reply fuzz_journal_reader fuzz_stage_reply fuzz_version

.PHONY: all setup configure build run test bench clean format format-check fuzz translations package tsan

all: build

setup:
	@./scripts/setup.sh

configure: setup
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(LAUNCHER) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	./$(BUILD_DIR)/quorvane --simulate

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

package: build
	@cmake --build $(BUILD_DIR) --target package

# Runs every benchmark, then fails if any of them failed or none was built.
bench: build
	@failed=""; found=0; \
	for b in $(BUILD_DIR)/bench/bench_*; do \
	  [ -x "$$b" ] || continue; found=1; \
	  echo "== $$b"; "$$b" || failed="$$failed $${b##*/}"; \
	done; \
	if [ $$found = 0 ]; then echo "No benchmarks in $(BUILD_DIR)/bench (QUORVANE_BUILD_BENCH=OFF?)" >&2; exit 1; fi; \
	if [ -n "$$failed" ]; then echo "Failed benchmarks:$$failed" >&2; exit 1; fi

# Seeds stay as committed; what a run finds goes to its own corpus in the fuzz tree.
fuzz: setup
	@cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DQUORVANE_FUZZ=ON -DQUORVANE_BUILD_TESTS=OFF -DQUORVANE_BUILD_BENCH=OFF $(LAUNCHER) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target $(FUZZ_TARGETS)
	@set -e; for t in $(FUZZ_TARGETS); do \
	  name=$${t#fuzz_}; mkdir -p $(FUZZ_DIR)/corpus/$$name $(FUZZ_DIR)/artifacts/$$name; \
	  echo "== $$t ($(FUZZ_SECONDS) s)"; \
	  QT_QPA_PLATFORM=offscreen ./$(FUZZ_DIR)/fuzz/$$t -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=2048 \
	    -max_len=8192 -print_final_stats=1 -artifact_prefix=$(FUZZ_DIR)/artifacts/$$name/ \
	    $(FUZZ_DIR)/corpus/$$name fuzz/corpus/$$name; \
	done
tsan: setup
	@cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVANE_TSAN=ON \
	  -DQUORVANE_BUILD_BENCH=OFF $(LAUNCHER) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(TSAN_DIR) -j $(JOBS) --target tests/src/models/all tst_StageSimulator tst_SimulatedStagePort
	cd $(TSAN_DIR) && TSAN_OPTIONS="$(TSAN_OPTIONS_RUN)" QT_QPA_PLATFORM=offscreen \
	  ctest --output-on-failure -j $(JOBS) --timeout 600 -R '^tst_StageSimulator$$|^tst_SimulatedStagePort$$' \
	  && cd tests/src/models && TSAN_OPTIONS="$(TSAN_OPTIONS_RUN)" ctest --output-on-failure -j $(JOBS) --timeout 600

translations:
	@./scripts/translations.sh

format:
	@git ls-files -z '*.cpp' '*.h' | xargs -0 $(CLANG_FORMAT) -i

format-check: setup
	@$(CLANG_FORMAT) --version | grep -q ' version 14\.' || { echo "$(CLANG_FORMAT) is not clang-format 14" >&2; exit 1; }
	@git ls-files -z '*.cpp' '*.h' | xargs -0 $(CLANG_FORMAT) --dry-run --Werror

clean:
	rm -rf $(BUILD_DIR)

# make run   builds, then starts the program with a simulated stage
# make test  builds and runs every test
# make bench builds and runs the benchmarks
# make translations  collects the user-visible texts into translations/quorvane_en.ts (lupdate)
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
LUPDATE ?= $(firstword $(wildcard /usr/lib/qt6/bin/lupdate) $(shell command -v lupdate 2>/dev/null) lupdate)
# Every folder of user-visible texts; the tests, tools and benchmarks hold none.
TRANSLATED_SOURCES = $(wildcard main.cpp src HalvexWidgets HalvexPlotWidgets HalvexDeviceFinder HalvexFileFunctions HalvexFilePathChecker PlotKit)

.PHONY: all setup configure build run test bench clean format translations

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

bench: build
	@for b in $(BUILD_DIR)/bench/bench_*; do [ -x "$$b" ] && echo "== $$b" && "$$b"; done; true

translations:
	@mkdir -p translations
	$(LUPDATE) -silent -no-obsolete -locations relative -extensions cpp,h -source-language en -target-language en $(TRANSLATED_SOURCES) -ts translations/quorvane_en.ts

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR)

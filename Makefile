# Entry points for people and CI. `make test` is all a fresh Debian 12 machine needs.
SUDO     := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
JOBS     := $(shell nproc)
PACKAGES := $(shell grep -v '^\#' packages.txt)
# The test build: Debug with ASan + UBSan. Line tables are all the sanitizers' reports need, and
# full debug information made every compile and link of it slower.
CONFIGURE_ARGS := -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZORV_SANITIZE=ON \
                  -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1

.PHONY: deps build test fuzz checkformat bench release demo clean

deps:
	@missing=$$(for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "installing:" $$missing; \
	  $(SUDO) apt-get update && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y $$missing; \
	fi

build: deps
	cmake -S . -B build $(CONFIGURE_ARGS)
	cmake --build build -j $(JOBS)

# deps, configure, each build, checkformat and ctest, timed: a table of the stages ends the run.
test:
	@JOBS=$(JOBS) MAKE="$(MAKE)" CONFIGURE_ARGS="$(CONFIGURE_ARGS)" tools/ci/maketest.sh

# Every fuzz target for FUZZ_SECONDS each (`make test` gives them a few seconds), corpora kept.
FUZZ_SECONDS ?= 600
fuzz: build
	cd build && ZORV_FUZZ_SECONDS=$(FUZZ_SECONDS) ctest --output-on-failure -L fuzz -j $(JOBS) \
	  --timeout $$(( $(FUZZ_SECONDS) + 300 ))

# Every tracked C++ file follows .clang-format; a failure names the file.
checkformat: deps
	tools/checkformat/checkformat.sh

bench: deps
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORV_TESTS=OFF -DZORV_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	python3 tools/benchtable/benchtable.py build-bench/bench

# The zorv program for people to run: optimised (Release, no tests) in build-release/, installed
# with its picture helper into one folder, ZORV_DIR (default build-release/zorv/), by the install
# rule. The program keeps its data/ and its updates in that folder: it must be the user's to write.
ZORV_DIR ?= build-release/zorv
release: deps
	cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORV_TESTS=OFF
	cmake --build build-release -j $(JOBS) --target zorv zorv-picture
	cmake --install build-release --prefix $(abspath $(ZORV_DIR)) --component zorv

# The zorv program against the bundled test server on loopback (tools/zorvdemo/demo.py): logs in
# over TLS and shows the main window on $DISPLAY for DEMO_SECONDS (default 10), or, without a
# display, under a private Xvfb and writes the window to build/demo.png. Then the sampler tours
# every collection, object view and settings window headless against the same server.
DEMO_SECONDS ?= 10
demo: deps
	cmake -S . -B build $(CONFIGURE_ARGS)
	cmake --build build -j $(JOBS) --target zorv guisampler
	python3 tools/zorvdemo/demo.py build/client/zorv $(DEMO_SECONDS) build/demo.png build/tools/guisampler/guisampler

clean:
	rm -rf build build-bench build-release

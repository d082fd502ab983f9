# The two commands: `make demo` and `make test`. Both install what is missing first.
# `make drawing` draws three zmt drawings into PNG pictures in build/drawing/.
JOBS ?= $(shell nproc)
# Two tests more than jobs: the end-to-end and simulator tests spend most of
# their time waiting on a voyage's clock, not on a processor.
TEST_JOBS ?= $(shell echo $$(( $(JOBS) + 2 )))
# Paths relative to the tree, so a fresh clone elsewhere reuses the compiler cache.
export CCACHE_BASEDIR := $(CURDIR)
TEST_DIR := build/test
RELEASE_DIR := build/release
TSAN_DIR := build/tsan
# What `make demo` runs (scripts/demo): the driver, the core simulator, the
# autopilot listener and the geodesy data folders; the benchmarks and the
# rest of the release tree are left to `make bench` and `make drawing`.
DEMO_TARGETS := helmlink core_simulator autopilot_listener geo_data_tree
# The thread tests that `make tsan` runs under ThreadSanitizer: the programs
# and the GoogleTest filter of their thread tests.
TSAN_PROGRAMS ?= geo2/manager/geo2_manager_tests geo2/registry/geo2_registry_tests
TSAN_FILTER ?= *Thread*:*thread*:*legacy_stop*:*deadlock*

.PHONY: demo test deps build-test configure-release build-release fuzz bench drawing tsan clean

deps:
	@scripts/install-deps

build-test: deps
	@cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHVL_SANITIZE=ON \
	  -DCMAKE_CXX_FLAGS_DEBUG="-Og -g1" >/dev/null
	@ninja -C $(TEST_DIR) -j $(JOBS)

test: build-test
	@ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(TEST_DIR) --output-on-failure -j $(TEST_JOBS)

configure-release: deps
	@cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DHVL_TESTS=OFF -DHVL_BENCH=ON >/dev/null

build-release: configure-release
	@ninja -C $(RELEASE_DIR) -j $(JOBS)

demo: configure-release
	@ninja -C $(RELEASE_DIR) -j $(JOBS) $(DEMO_TARGETS)
	@scripts/demo $(RELEASE_DIR)

drawing: build-release
	@scripts/drawing $(RELEASE_DIR) build/drawing

bench: build-release
	@for b in $(RELEASE_DIR)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done; true

# The thread tests under ThreadSanitizer, in a build folder of their own
# (not part of `make test`).
tsan: deps
	@cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHVL_TSAN=ON \
	  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" >/dev/null
	@ninja -C $(TSAN_DIR) -j $(JOBS) $(notdir $(TSAN_PROGRAMS))
	@for p in $(TSAN_PROGRAMS); do \
	  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 HVL_TEST_TMP=$(CURDIR)/$(TSAN_DIR)/testtmp \
	    $(TSAN_DIR)/$$p --gtest_filter='$(TSAN_FILTER)' || exit 1; done

fuzz:
	@scripts/install-deps --fuzz
	@scripts/run-fuzz

clean:
	rm -rf build

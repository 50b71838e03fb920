# make run    installs what is missing, builds, and starts MERIX with this folder as its data folder
# make test   installs what is missing, builds, and runs every test
# make bench  builds and runs the benchmark programs (each prints "ratio <operation> <value>")
# make fuzz   builds the fuzz targets with clang and runs each for FUZZ_SECONDS (default 600)
# make test-asan  the tests built with AddressSanitizer and UndefinedBehaviorSanitizer
# make test-tsan  the tests that do not start Qt, built with ThreadSanitizer

BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: run test test-asan test-tsan bench build configure deps clean format

# What `deps` installs: "run" for the program alone (make run), "all" for the tests too.
DEPS_SET = all
deps:
	@scripts/install-deps $(DEPS_SET)

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMERIX_DEBUG_INFO=lines >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The program alone: no tests, no benchmarks, and only the packages it needs.
run: DEPS_SET = run
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target merix
	@$(BUILD)/app/merix

# Only what the tests run is built (the benchmarks are make bench's).
test: configure
	@cmake --build $(BUILD) -j $(JOBS) --target test_programs
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

# The sanitizer runs leave out the tests that exhaust memory on purpose (the sanitizers reserve
# memory of their own) and those that count on the machine's speed; the thread run also leaves
# out the tests that start Qt, which is not built for ThreadSanitizer. clang, when present,
# builds the address run, so that the fuzz targets' short runs come along.
SANITIZER_CXX ?= $(shell command -v clang++ >/dev/null 2>&1 && echo clang++ || echo g++)
# The address sanitizer clears the shadow of a large block by mapping fresh pages over it, which the
# block's next poisoning faults in again one page at a time: with Qt's PDF writer allocating and
# freeing buffers of a megabyte for every page, a kill test of the PDF writer spent most of its time
# in those page faults. Clearing the shadow in place (a threshold of a gigabyte) checks the same.
ASAN_BASE_OPTIONS = allocator_may_return_null=1:detect_stack_use_after_return=1:clear_shadow_mmap_threshold=1073741824
SANITIZER_ENV = ASAN_OPTIONS=$(ASAN_BASE_OPTIONS) \
  LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan-suppressions.txt:print_suppressions=0 \
  UBSAN_OPTIONS=print_stacktrace=1 \
  TSAN_OPTIONS=allocator_may_return_null=1:second_deadlock_stack=1
# The Qt tests run without the leak check: its tracer thread can crash while suspending the
# threads Qt still has at the program's end ("LeakSanitizer has encountered a fatal error"), which
# fails a test that passed; memory errors are still checked.
ASAN_QT_OPTIONS = $(ASAN_BASE_OPTIONS):detect_leaks=0

# The address tree is built without precompiled headers: clang writes the build folder's path
# into a precompiled header, and the compiler cache hashes it, so a checkout in another folder
# (a fresh CI clone) would find none of the tree's files in the cache.
test-asan: deps
	@CXX=$(SANITIZER_CXX) cmake -S . -B $(BUILD)-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DMERIX_SANITIZE=address,undefined -DMERIX_DEBUG_INFO=lines -DMERIX_PCH=OFF >/dev/null
	@cmake --build $(BUILD)-asan -j $(JOBS) --target test_programs
	@cd $(BUILD)-asan && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS) --timeout 900 \
	  -LE 'memory|progress|qt'
	@cd $(BUILD)-asan && $(SANITIZER_ENV) ASAN_OPTIONS=$(ASAN_QT_OPTIONS) ctest --output-on-failure \
	  -j $(JOBS) --timeout 900 -L qt -LE 'memory|progress'

test-tsan: deps
	@CXX=g++ cmake -S . -B $(BUILD)-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DMERIX_SANITIZE=thread -DMERIX_DEBUG_INFO=lines >/dev/null
	@cmake --build $(BUILD)-tsan -j $(JOBS) --target test_programs
	@cd $(BUILD)-tsan && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS) --timeout 900 \
	  -LE 'memory|progress|qt'

# Every function of the benchmark programs starts on a 64-byte line, so that a change in one
# program's own code leaves the code of what it measures laid out alike in the processor's lines:
# left at 16 bytes, relinking after a change elsewhere moved StringValue::Base64Decode from one
# offset to another and its time by a fifth (25.5 ms and 30.5 ms for the same 100 MB).
# The programs run in three passes, each taking a third of the rounds, and the last prints the
# figures of all three (bench/rounds.h): the rounds of each figure spread over the whole run.
BENCH_PASSES = 3
bench: deps
	@cmake -S . -B $(BUILD)-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DMERIX_UNITY=OFF \
	  -DCMAKE_CXX_FLAGS=-falign-functions=64 >/dev/null
	@cmake --build $(BUILD)-bench -j $(JOBS) --target bench_programs
	@rm -rf $(BUILD)-bench/samples && mkdir -p $(BUILD)-bench/samples
	@for pass in $$(seq $(BENCH_PASSES)); do \
	  for b in $(BUILD)-bench/bench/bench_*; do \
	    [ -x "$$b" ] || continue; \
	    MERIX_BENCH_PASS=$$pass/$(BENCH_PASSES) MERIX_BENCH_SAMPLES=$(BUILD)-bench/samples \
	      "$$b" || exit 1; \
	  done; \
	done

format:
	@git ls-files '*.cpp' '*.h' | xargs -r clang-format -i

clean:
	@rm -rf $(BUILD) $(BUILD)-bench $(BUILD)-asan $(BUILD)-tsan $(BUILD)-fuzz

FUZZ_SECONDS ?= 600
.PHONY: fuzz
fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B $(BUILD)-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DMERIX_FUZZ_SECONDS=$(FUZZ_SECONDS) >/dev/null
	@cmake --build $(BUILD)-fuzz -j $(JOBS) --target fuzz_targets
	@cd $(BUILD)-fuzz && ctest -L fuzz --output-on-failure -j $(JOBS)

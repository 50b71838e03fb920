# make run    installs what is missing, builds, and starts MERIX with this folder as its data folder
# make test   installs what is missing, builds, and runs every test
# make bench  builds and runs the benchmark programs (each prints "ratio <operation> <value>")

BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: run test bench build configure deps clean format

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The program alone: no tests, no benchmarks.
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target merix
	@$(BUILD)/app/merix

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

bench: deps
	@cmake -S . -B $(BUILD)-bench -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD)-bench -j $(JOBS)
	@for b in $(BUILD)-bench/bench/bench_*; do [ -x "$$b" ] && "$$b" || exit 1; done

format:
	@git ls-files '*.cpp' '*.h' | xargs -r clang-format -i

clean:
	@rm -rf $(BUILD) $(BUILD)-bench

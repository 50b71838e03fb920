# make run    installs what is missing, builds, and starts MERIX with this folder as its data folder
# make test   installs what is missing, builds, and runs every test
# make bench  builds and runs the benchmark programs (each prints "ratio <operation> <value>")
# make fuzz   builds the fuzz targets with clang and runs each for FUZZ_SECONDS (default 600)

BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: run test bench build deps clean format

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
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

FUZZ_SECONDS ?= 600
.PHONY: fuzz
fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B $(BUILD)-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DMERIX_FUZZ_SECONDS=$(FUZZ_SECONDS) >/dev/null
	@cmake --build $(BUILD)-fuzz -j $(JOBS) --target fuzz_targets
	@cd $(BUILD)-fuzz && ctest -L fuzz --output-on-failure -j $(JOBS)

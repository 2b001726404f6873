# Kovira on Debian: `make run` and `make test` set up everything they need.
# Each goal installs and builds only what it uses: `run` the Windows program
# and what starts it, `dist` the programs, `test` every test tier, `bench`
# the benchmarks, `package` the zip and the .deb.
MAKEFLAGS += --no-print-directory
SHELL := /bin/bash
JOBS ?= $(shell n=$$(nproc); echo $$((n > 8 ? 8 : n)))
ARGS ?=
WIN_TOOLCHAIN := cmake/mingw-w64.cmake
# Tests and benchmarks are options of the same two build folders.
PROGRAMS := -DBUILD_TESTING=OFF -DKOVIRA_BENCH=OFF
TESTS := -DBUILD_TESTING=ON -DKOVIRA_BENCH=OFF
BENCHES := -DBUILD_TESTING=OFF -DKOVIRA_BENCH=ON
configure-native = cmake -S . -B build $(1) >/dev/null
configure-windows = cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=$(WIN_TOOLCHAIN) $(1) >/dev/null
# For the programs alone a configured build folder keeps its options, so
# that `make run` or `make package` after `make test` drops no test.
programs-native = [ -f build/CMakeCache.txt ] || $(call configure-native,$(PROGRAMS))
programs-windows = [ -f build-win/CMakeCache.txt ] || $(call configure-windows,$(PROGRAMS))

.PHONY: all deps build native windows dist dist-windows test run bench package clean

all: build

deps:
	@bash scripts/deps.sh run test bench package

# The programs and KvDriver.exe, which `run` uses to see the window come up.
dist-windows:
	@bash scripts/deps.sh run
	@$(programs-windows)
	cmake --build build-win -j$(JOBS) --target kovira kovira_cli KvDriver
	rm -rf dist/kovira
	mkdir -p dist/kovira
	cp build-win/kovira.exe build-win/kovira-cli.exe dist/kovira/
	cp -r manual dist/kovira/

dist: dist-windows
	@bash scripts/deps.sh dist
	@$(programs-native)
	cmake --build build -j$(JOBS) --target kovira_cli
	rm -rf dist/kovira-linux
	mkdir -p dist/kovira-linux
	cp build/kovira dist/kovira-linux/kovira
	cp -r build/locale dist/kovira-linux/locale
	@echo "dist: dist/kovira, dist/kovira-linux"

run: dist-windows
	bash scripts/run.sh $(ARGS)

native:
	@bash scripts/deps.sh test
	$(call configure-native,$(TESTS))
	cmake --build build -j$(JOBS)

windows:
	@bash scripts/deps.sh test
	$(call configure-windows,$(TESTS))
	cmake --build build-win -j$(JOBS)

build: native windows

# The package tiers' tests install and unpack what `package` made.
test: build package
	bash scripts/test.sh

# dist/kovira-VERSION-win64.zip and dist/kovira_VERSION_amd64.deb.
package: dist
	@bash scripts/deps.sh package
	bash scripts/package.sh

bench:
	@bash scripts/deps.sh bench
	$(call configure-native,$(BENCHES))
	cmake --build build -j$(JOBS)
	$(call configure-windows,$(BENCHES))
	cmake --build build-win -j$(JOBS)
	bash scripts/bench.sh

clean:
	rm -rf build build-win build-fuzz build-tsan dist out

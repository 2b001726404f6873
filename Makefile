# Kovira on Debian: `make run` and `make test` set up everything they need.
MAKEFLAGS += --no-print-directory
SHELL := /bin/bash
JOBS ?= 2
ARGS ?=
WIN_TOOLCHAIN := cmake/mingw-w64.cmake

.PHONY: all deps build native windows dist test run bench clean

all: build

deps:
	@bash scripts/deps.sh

native: deps
	cmake -S . -B build -DKOVIRA_BENCH=ON >/dev/null
	cmake --build build -j$(JOBS)

windows: deps
	cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=$(WIN_TOOLCHAIN) -DKOVIRA_BENCH=ON >/dev/null
	cmake --build build-win -j$(JOBS)

build: native windows

dist: native windows
	rm -rf dist/kovira dist/kovira-linux
	mkdir -p dist/kovira dist/kovira-linux
	cp build-win/kovira.exe build-win/kovira-cli.exe dist/kovira/
	if [ -d manual ]; then cp -r manual dist/kovira/; fi
	cp build/kovira dist/kovira-linux/kovira
	cp -r build/locale dist/kovira-linux/locale
	@echo "dist: dist/kovira, dist/kovira-linux"

test: build
	bash scripts/test.sh

run: dist
	bash scripts/run.sh $(ARGS)

bench: build
	bash scripts/bench.sh

clean:
	rm -rf build build-win dist out

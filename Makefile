# The two commands of the README:
#   make demo   installs what is missing, builds, and runs the demo
#   make test   installs what is missing, builds, runs every test, then the sanitizer build's
#               tests, a short run of every fuzz target, and the Windows builds (64-bit: every
#               suite under Wine; 32-bit: built and its exports checked)
# `make fuzz FUZZ_SECONDS=600` runs each fuzz target for as long as asked.

JOBS ?= $(shell nproc)
# The interpreter of Debian's python3-numpy; the python3 first on PATH may be another one.
PYTHON ?= /usr/bin/python3
FUZZ_SECONDS ?= 20
XVFB := xvfb-run -a -s "-screen 0 1280x1024x24"

.PHONY: all deps build test test-default test-asan test-windows fuzz fuzz-smoke demo bench clean

all: build

deps:
	@scripts/install-deps.sh

build: deps
	cmake --preset default -DPython3_EXECUTABLE=$(PYTHON)
	cmake --build --preset default -j $(JOBS)

test-default: build
	$(XVFB) ctest --preset default -j $(JOBS)

test-asan: deps
	cmake --preset asan -DPython3_EXECUTABLE=$(PYTHON)
	cmake --build --preset asan -j $(JOBS)
	$(XVFB) ctest --preset asan -j $(JOBS)

fuzz-build: deps
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)

fuzz-smoke: fuzz-build
	scripts/run-fuzzers.sh build/fuzz $(FUZZ_SECONDS)

fuzz: fuzz-build
	scripts/run-fuzzers.sh build/fuzz $(FUZZ_SECONDS)

# The 32-bit build cannot run here: its tests are the export checks. The 64-bit suites run
# under Wine inside the test X server.
test-windows: deps
	cmake --preset windows-x86
	cmake --build --preset windows-x86 -j $(JOBS)
	ctest --preset windows-x86 -j $(JOBS)
	cmake --preset windows
	cmake --build --preset windows -j $(JOBS)
	$(XVFB) scripts/run-windows-tests.sh build/windows -j $(JOBS)

test: test-default test-asan fuzz-smoke test-windows

demo: build
	scripts/run-demo.sh build/default

bench: deps
	cmake --preset release -DPython3_EXECUTABLE=$(PYTHON)
	cmake --build --preset release -j $(JOBS)
	@for b in build/release/bench/bench_*; do echo "== $$b"; \
		case $$b in *bench_capture) $(XVFB) $$b;; *) $$b;; esac; done
	@echo "== bench/python_bench.py"
	VX_LIBRARY_PATH=build/release/core:build/release/util:build/release/hw PYTHONPATH=python \
		DISPLAY= $(PYTHON) bench/python_bench.py

clean:
	rm -rf build

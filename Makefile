# Two entry points: `make demo` draws the bundled example, `make test` runs every test twice
# (a normal build and an AddressSanitizer + UndefinedBehaviorSanitizer build). `make package`
# makes the Debian packages; `make quick` runs the unit tests that take seconds (ctest -L quick)
# in the normal build.
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
EXAMPLE ?= examples/filesystem.json
DEMO_OUTPUT ?= $(BUILD)/demo.svg

.PHONY: all deps build demo package test test-normal test-asan quick clean

all: build

deps:
	@scripts/install-deps.sh

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# Only the command and its layout module, not the tests.
demo: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target petalon petalon-plugin
	$(BUILD)/bin/petalon $(EXAMPLE) -o $(DEMO_OUTPUT)
	@echo "Drew $(EXAMPLE) into $(DEMO_OUTPUT)"

# The Debian packages petalon and libpetalon-dev, from the normal build, into $(BUILD)/packages.
package: build
	cd $(BUILD) && cpack -G DEB

test: test-normal test-asan

test-normal: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

quick: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -L quick

$(ASAN_BUILD)/build.ninja: | deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPETALON_SANITIZE=ON

test-asan: deps $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS) -LE no-sanitizer

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)

# The two commands that do all the set-up on a fresh Debian machine: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps build run test bench clean package package-test

all: build

deps:
	@scripts/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# Starts cordo as the current login on a fresh copy of the demo menu root.
run: build
	@scripts/run-demo.sh $(BUILD)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	@scripts/run-bench.sh $(BUILD)

# The Debian package, in $(BUILD)/deb, checked by lintian.
package: deps
	@scripts/build-package.sh $(BUILD)

# Installs the package on this machine, logs two new users in over ssh, purges it (as root).
package-test: deps
	@scripts/package-test.sh

clean:
	rm -rf $(BUILD)

# The two commands a newcomer needs: `make demo` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: demo test build setup package format clean

setup:
	@bash scripts/setup

build: setup
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@ninja -C $(BUILD) -j $(JOBS)

# Opens the hall app in a window (under Xvfb's virtual screen when there is no display).
demo: build
	@bash scripts/demo $(BUILD)

# Builds everything and runs every test suite; GTK tests run on a virtual display.
test: build
	@cd $(BUILD) && xvfb-run -a -s "-screen 0 1600x1000x24" \
	  ctest --output-on-failure -j $(JOBS)

# The Debian packages velto-hall and velto-devserver, written to $(BUILD).
package: build
	@cd $(BUILD) && cpack -G DEB

format:
	@clang-format -i $$(git ls-files '*.cpp' '*.hpp')

clean:
	@rm -rf $(BUILD)

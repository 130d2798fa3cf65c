# Two commands do all set-up: `make run` and `make test`.
BUILD   ?= build
JOBS    ?= $(shell nproc)
# make test SANITIZE=1: AddressSanitizer and UndefinedBehaviorSanitizer.
ifeq ($(SANITIZE),1)
BUILD   := build-sanitize
CMAKE_EXTRA := -DQUORVA_SANITIZE=ON
endif
# make fuzz FUZZ_SECONDS=n: every fuzz target for n seconds.
FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 60
export CCACHE_SLOPPINESS := pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_BASEDIR := $(CURDIR)

.PHONY: all deps configure build test run bench fuzz clean

all: build

deps:
	@bash scripts/install-deps

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_EXTRA)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	bash scripts/run-tests $(BUILD) $(JOBS)

# Only the program is built for a run. Without a screen (no DISPLAY or
# WAYLAND_DISPLAY) it runs the batch demo instead of the window.
DEMO_HOME ?= run/home
run:
	@$(MAKE) --no-print-directory configure
	cmake --build $(BUILD) -j $(JOBS) --target quorva
	bash scripts/demo-home $(DEMO_HOME)
	@if [ -n "$${DISPLAY:-}$${WAYLAND_DISPLAY:-}" ]; then \
	  $(BUILD)/quorva /HOME=$(abspath $(DEMO_HOME)); \
	else \
	  bash scripts/demo-stapel $(BUILD)/quorva $(DEMO_HOME); \
	fi

bench: build
	bash scripts/run-benchmarks $(BUILD)

fuzz: deps
	bash scripts/run-fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS) $(JOBS)

clean:
	rm -rf $(BUILD) build-sanitize $(FUZZ_BUILD)

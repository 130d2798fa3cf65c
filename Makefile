# Two commands do all set-up: `make run` and `make test`.
BUILD   ?= build
JOBS    ?= $(shell nproc)
# make test SANITIZE=1: AddressSanitizer and UndefinedBehaviorSanitizer.
ifeq ($(SANITIZE),1)
BUILD   := build-sanitize
CMAKE_EXTRA := -DQUORVA_SANITIZE=ON
endif
# make test CXX=clang++: the whole suite built with clang in build-clang.
ifneq ($(findstring clang,$(CXX)),)
BUILD   := build-clang
CMAKE_EXTRA += -DCMAKE_C_COMPILER=$(subst clang++,clang,$(CXX)) -DCMAKE_CXX_COMPILER=$(CXX)
DEPS_EXTRA := clang
endif
# make fuzz FUZZ_SECONDS=n: every fuzz target for n seconds.
FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 60
export CCACHE_SLOPPINESS := pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_BASEDIR := $(CURDIR)

.PHONY: all deps configure build test run bench fuzz clean

all: build

deps:
	@bash scripts/install-deps $(DEPS_EXTRA)

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_EXTRA)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Ends with a timing line: build and test seconds, the slowest entries.
test: configure
	@start=$$(date +%s); cmake --build $(BUILD) -j $(JOBS) || exit 1; \
	bash scripts/run-tests $(BUILD) $(JOBS) $$(( $$(date +%s) - start ))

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

bench: configure
	cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	bash scripts/run-benchmarks $(BUILD)

fuzz:
	@bash scripts/install-deps clang
	bash scripts/run-fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS) $(JOBS)

clean:
	rm -rf $(BUILD) build-sanitize build-clang $(FUZZ_BUILD)

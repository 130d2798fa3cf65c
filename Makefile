# Two commands do all set-up: `make run` and `make test`.
BUILD   ?= build
JOBS    ?= $(shell nproc)
export CCACHE_SLOPPINESS := pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_BASEDIR := $(CURDIR)

.PHONY: all deps configure build test run bench clean

all: build

deps:
	@bash scripts/install-deps

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	bash scripts/run-tests $(BUILD) $(JOBS)

# Only the program is built for a run; without a screen it stops at once.
run:
	@bash scripts/need-display
	@$(MAKE) --no-print-directory configure
	cmake --build $(BUILD) -j $(JOBS) --target quorva
	bash scripts/demo-home run/home
	$(BUILD)/quorva /HOME=$(CURDIR)/run/home

bench: build
	bash scripts/run-benchmarks $(BUILD)

clean:
	rm -rf $(BUILD)

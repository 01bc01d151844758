# SPDX-License-Identifier: GPL-3.0-or-later
# The two entry points of the README: `make run` and `make test`.
#
# Both share one build tree. The package check runs again only when
# scripts/setup-deps.sh changed, CMake's configure only when there is no build
# tree yet or the packages, CMakeLists.txt or third_party changed (the stamp files in the
# build tree remember it); `make run` builds the program only when one of its
# source files is newer than its last build.
#
# Warnings are errors (-Werror) for `make test`, which is what CI runs, and for
# developers; a plain `make run` on a user's machine, whose compiler may be
# newer than ours, builds without. A build tree keeps what it was configured
# with: `make run` never switches -Werror off again, `make test` switches it
# on once. WERROR=ON or WERROR=OFF on the command line decides explicitly.
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
ARGS ?=
WERROR ?=
# What a build tree made by this goal starts with.
DEFAULT_WERROR = ON

DEPS_STAMP = $(BUILD_DIR)/.stamp-deps
CONFIGURE_STAMP = $(BUILD_DIR)/.stamp-configure
CACHE = $(BUILD_DIR)/CMakeCache.txt

.PHONY: all deps configure build program run test bench install clean werror

all: build

deps: $(DEPS_STAMP)
configure: $(CONFIGURE_STAMP) werror

$(DEPS_STAMP): scripts/setup-deps.sh
	@./scripts/setup-deps.sh
	@mkdir -p $(BUILD_DIR) && touch $@

# A tree that exists keeps its -Werror choice unless WERROR is given.
$(CONFIGURE_STAMP): $(DEPS_STAMP) CMakeLists.txt $(wildcard third_party/*/*)
	@if [ -f $(CACHE) ]; then werror="$(if $(WERROR),-DMIRVEL_WERROR=$(WERROR))"; \
	else werror="-DMIRVEL_WERROR=$(or $(WERROR),$(DEFAULT_WERROR))"; fi; \
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo $$werror >/dev/null
	@touch $@

# Brings an existing tree to the -Werror setting this goal needs.
werror: $(CONFIGURE_STAMP)
	@want="$(or $(WERROR),$(NEED_WERROR))"; \
	if [ -n "$$want" ] && ! grep -qx "MIRVEL_WERROR:BOOL=$$want" $(CACHE); then \
	    cmake -S . -B $(BUILD_DIR) -DMIRVEL_WERROR=$$want >/dev/null && rm -f $(PROGRAM_STAMP); fi

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# Only the program: the tests and benchmarks are not needed to use it. CMake's
# own up-to-date check of it costs seconds of CPU (dependency scan, moc), so
# it runs only when a file the program is built from is newer than the last
# build made here.
PROGRAM_STAMP = $(BUILD_DIR)/.stamp-program
PROGRAM_SOURCES := $(shell find src resources cmake third_party -type f 2>/dev/null) CMakeLists.txt

program: configure $(PROGRAM_STAMP)

$(PROGRAM_STAMP): $(CONFIGURE_STAMP) $(PROGRAM_SOURCES) | werror
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target mirvel
	@touch $@

run: DEFAULT_WERROR = OFF
run: program
	$(abspath $(BUILD_DIR))/mirvel $(ARGS)

test: NEED_WERROR = ON
test: build
	@./scripts/run-tests.sh $(BUILD_DIR)

bench: build
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target benchmarks
	@./scripts/run-bench.sh $(BUILD_DIR)

install: DEFAULT_WERROR = OFF
install: program
	cmake --install $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR)

# Top-level wrapper around CMake. Every target first installs what a fresh
# Debian 12 machine lacks, with apt: directly as root, otherwise through
# sudo. Only the packages named here are installed (no recommendations), and
# the installer never asks a question.
PACKAGES := g++ cmake make pkg-config libgtest-dev libgmock-dev libbenchmark-dev \
            libplplot-dev plplot-driver-xwin plplot-driver-cairo libx11-dev xvfb time
# clang with its runtime libraries (libFuzzer, sanitizers) for `make fuzz`.
FUZZ_PACKAGES := clang libclang-rt-14-dev
BUILD_DIR ?= build
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS ?= 2

.PHONY: setup setup-fuzz configure build program test demo bench fuzz fuzz-build clean

# Installs the packages of $(1) that are missing. Without root and without
# sudo it prints one line naming them and stops.
define install_missing
	@missing=""; \
	for p in $(1); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then as_root=""; \
	  elif command -v sudo >/dev/null 2>&1; then as_root="sudo"; \
	  else \
	    echo "Missing packages:$$missing. Without root or sudo they cannot be installed here: as root run 'apt-get install --no-install-recommends$$missing', then make again."; \
	    exit 1; \
	  fi; \
	  echo "Installing:$$missing"; \
	  $$as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q && \
	  $$as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $$missing || exit 1; \
	fi
endef

setup:
	$(call install_missing,$(PACKAGES))

setup-fuzz: setup
	$(call install_missing,$(FUZZ_PACKAGES))

configure: setup
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The program alone (no tests, no benchmarks).
program: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target brackwell

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# The program reads the list file name from its command line and every
# other answer from the terminal, so it ends when the program ends.
demo: program
	@echo "Starting brackwell in examples/ on the list file demo_list.txt"
	cd examples && $(abspath $(BUILD_DIR))/brackwell demo_list.txt

# The micro-benchmarks and the engine benchmark, then whole runs of the
# program on the synthetic sets (wall time, iterations, peak memory).
bench: build
	./$(BUILD_DIR)/brackwell_bench
	BUILD_DIR=$(BUILD_DIR) bench/run_whole.sh

fuzz-build: setup-fuzz
	cmake -S fuzz -B $(FUZZ_DIR) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(FUZZ_DIR) -j $(JOBS)

# Every fuzz target for FUZZ_SECONDS seconds, seeded from tests/data.
fuzz: fuzz-build
	fuzz/run.sh $(FUZZ_DIR) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD_DIR) build-asan $(FUZZ_DIR)

# Top-level wrapper around CMake. Every target first installs what a fresh
# Debian 12 machine lacks (as root, with apt).
PACKAGES := g++ cmake make pkg-config libgtest-dev libgmock-dev libbenchmark-dev \
            libplplot-dev plplot-driver-xwin plplot-driver-cairo libx11-dev xvfb
BUILD_DIR ?= build
JOBS ?= 2
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: setup build test demo bench clean

setup:
	@missing=""; \
	for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $(SUDO) apt-get update && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y $$missing; \
	fi

build: setup
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

demo: build
	@echo "Starting brackwell in examples/ on the list file demo_list.txt"
	cd examples && { echo demo_list.txt; cat; } | ../$(BUILD_DIR)/brackwell

bench: build
	./$(BUILD_DIR)/brackwell_bench

clean:
	rm -rf $(BUILD_DIR) build-asan

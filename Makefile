# The two commands of README: `make run` and `make test`. Both install what is
# missing, configure and build first. Installing and packaging (README's
# "Installing"): `make install` (PREFIX, DESTDIR), `make uninstall`, `make deb`;
# these and `make check-packaging` install tools/debian-packages-packaging.txt too.
BUILD ?= build
JOBS  ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
PREFIX ?= /usr/local

.PHONY: all setup setup-packaging configure build run test install uninstall deb check-packaging clean

all: build

setup:
	@tools/setup.sh

setup-packaging: setup
	@tools/setup.sh tools/debian-packages-packaging.txt

configure: setup
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) > /dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/quelvan --boot

test: setup
	@tools/setup.sh tools/debian-packages-test.txt
	@$(MAKE) --no-print-directory build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

install: setup-packaging build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

uninstall:
	DESTDIR="$(DESTDIR)" cmake -DMANIFEST=$(BUILD)/install_manifest.txt -P cmake/uninstall.cmake

deb: setup-packaging build
	cd $(BUILD) && cpack -G DEB

check-packaging: deb
	tools/check-packaging.sh $(BUILD)

clean:
	rm -rf $(BUILD)

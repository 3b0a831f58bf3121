# The two commands of README: `make run` and `make test`. Both install what is
# missing, configure and build first. Installing and packaging (README's
# "Installing"): `make install` (PREFIX, DESTDIR), `make uninstall`, `make deb`;
# these and `make check-packaging` install tools/debian-packages-packaging.txt too.
# `make web` and `make web-run` build the page for a web browser (and serve
# it), installing what they need from a list of their own.
BUILD ?= build
JOBS  ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
PREFIX ?= /usr/local
WEB_BUILD ?= build-web
WEB_PORT ?= 8000

.PHONY: all setup setup-packaging configure build run test install uninstall deb check-packaging clean \
        setup-web web web-run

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

# The tests need RetroArch and the web's tools besides what `make run` needs;
# their packages come first.
test: setup setup-web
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

setup-web:
	@tools/setup.sh tools/debian-packages-web.txt

# The demo set is built on the host (SDCC), in a native build of its own.
web: setup-web
	@cmake -S . -B $(WEB_BUILD)/native -DCMAKE_BUILD_TYPE=Release -DQUELVAN_GUI=OFF > /dev/null
	@cmake --build $(WEB_BUILD)/native -j $(JOBS) --target demo_roms
	@JOBS=$(JOBS) tools/build-web.sh $(WEB_BUILD)/native $(WEB_BUILD)

web-run: web
	@echo "Quelvan in a web browser: open http://127.0.0.1:$(WEB_PORT)/ (Ctrl-C ends the server)"
	@cd $(WEB_BUILD) && python3 -m http.server $(WEB_PORT) --bind 127.0.0.1

clean:
	rm -rf $(BUILD) $(WEB_BUILD)

# The two commands of README: `make run` and `make test`. Both install what is
# missing, configure and build first. `make web` and `make web-run` build
# the page for a web browser (and serve it), installing what they need from
# a list of their own.
BUILD ?= build
JOBS  ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
WEB_BUILD ?= build-web
WEB_PORT ?= 8000

.PHONY: all setup configure build run test clean setup-web web web-run

all: build

setup:
	@tools/setup.sh

configure: setup
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) > /dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/quelvan --boot

# The web tests are part of the suite: their packages come first.
test: build setup-web
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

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

# Lumavid: the two everyday commands.
#   make run   installs what is missing, builds and starts the program
#   make test  installs what is missing, builds and runs every test (also under ASan + UBSan)
#   make bench runs the benchmarks in bench/
#   make install / make uninstall (PREFIX, default /usr/local; DESTDIR honoured)

BUILD      ?= build
SAN_BUILD  ?= build-san
TSAN_BUILD ?= build-tsan
JOBS       ?= $(shell nproc)
CMAKE_GEN   = -G Ninja
PROGRAM     = $(BUILD)/Lumavid/lumavid
PREFIX     ?= /usr/local
DESTDIR    ?=

.PHONY: all deps configure build run test test-san test-tsan bench install uninstall clean

all: build

deps:
	@./scripts/install-deps.sh

$(BUILD)/build.ninja:
	cmake $(CMAKE_GEN) -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@if [ -z "$${DISPLAY:-}" ] && [ -z "$${WAYLAND_DISPLAY:-}" ]; then \
	  echo "lumavid: no display found (DISPLAY is not set); run it on a desktop or as: xvfb-run -a make run"; \
	  exit 1; \
	fi
	$(PROGRAM)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory test-san

# The Qt-free layers once more, built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-san: deps
	@[ -f $(SAN_BUILD)/build.ninja ] || cmake $(CMAKE_GEN) -S . -B $(SAN_BUILD) \
	  -DCMAKE_BUILD_TYPE=Debug -DLUMAVID_SANITIZE=ON -DLUMAVID_WITH_GUI=OFF
	cmake --build $(SAN_BUILD) -j $(JOBS) --target engine_tests core_tests playback_tests cli_tests
	LSAN_OPTIONS="suppressions=$(CURDIR)/tests/lsan.supp print_suppressions=0" \
	  ctest --test-dir $(SAN_BUILD) --output-on-failure -j $(JOBS) -L unit

# The engine's threading tests under ThreadSanitizer (slower; not part of make test).
test-tsan: deps
	@[ -f $(TSAN_BUILD)/build.ninja ] || cmake $(CMAKE_GEN) -S . -B $(TSAN_BUILD) \
	  -DCMAKE_BUILD_TYPE=Debug -DLUMAVID_TSAN=ON -DLUMAVID_WITH_GUI=OFF
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target engine_tests playback_tests
	TSAN_OPTIONS="suppressions=$(CURDIR)/tests/tsan.supp halt_on_error=1" \
	  ctest --test-dir $(TSAN_BUILD) --output-on-failure -j $(JOBS) \
	  -R 'FFmpegVCL|Dispatcher|Logger|PlayerPipeline|BoundedQueue'

bench: build
	./bench/run.sh $(BUILD)

# The desktop's menu and "Open with" caches are refreshed only for a real (not staged) install.
define refresh_desktop
	@if [ -z "$(DESTDIR)" ]; then \
	  command -v update-desktop-database >/dev/null && update-desktop-database -q "$(PREFIX)/share/applications" || true; \
	  command -v gtk-update-icon-cache >/dev/null && gtk-update-icon-cache -q -t "$(PREFIX)/share/icons/hicolor" || true; \
	fi
endef

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"
	$(refresh_desktop)

uninstall:
	DESTDIR="$(DESTDIR)" cmake -DBINARY_DIR=$(abspath $(BUILD)) -P cmake/Uninstall.cmake
	$(refresh_desktop)

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(TSAN_BUILD)

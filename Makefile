# quorvel — make demo runs the program's main job, make test runs every test.
BUILD_DIR ?= build
RELEASE_DIR ?= dist/release
BENCH_DIR ?= build-bench
FUZZ_DIR  ?= build-fuzz
SANITIZE_DIR ?= build-sanitize
JOBS      ?= 2
FUZZ_SECONDS ?= 180
CMAKE_FLAGS ?=
# The flavour of $(BUILD_DIR): test builds carry the test seam the program's tests drive.
FLAVOUR   ?= test
DEMO_DIR  ?= build-demo
DEV_DIR   ?= build-dev
PREFIX    ?= $(HOME)/.local
INSTALL_FLAVOUR ?= prod
INSTALL_DIR ?= build-$(INSTALL_FLAVOUR)
UPDATE_E2E_DIR ?= build-update-e2e
WINDOWS_DIR ?= build-windows

.PHONY: all deps build native panel windows windows-release test-windows test test-native test-sanitize test-panel test-devservice test-road test-update devservice dev demo install release bench bench-windows fuzz sanitize clean

all: build

deps:
	@bash scripts/install-deps.sh

build: deps native panel

native:
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_BUILD_ENV=$(FLAVOUR) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS)

panel:
	@if [ -f panel/package.json ]; then npm --prefix panel run --silent build; fi

test: build test-native test-windows test-sanitize test-panel test-devservice test-road test-update

test-native:
	@bash scripts/with-desktop-session.sh ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

# The Windows native side cross-built with MinGW-w64 (cmake/mingw-w64-x86_64.cmake).
windows: deps
	@cmake -S . -B $(WINDOWS_DIR) -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_BUILD_ENV=$(FLAVOUR) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(WINDOWS_DIR) -j $(JOBS)

# Its tests under Wine, in a prefix, wineserver and display of their own.
# The HTTPS client's table there is served by the native build's quorvel-https-test-server.
test-windows: windows
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_BUILD_ENV=$(FLAVOUR) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target quorvel-https-test-server
	@bash scripts/sign-test-copies.sh $(WINDOWS_DIR)
	@rm -rf $(WINDOWS_DIR)/installer; if [ -f $(WINDOWS_DIR)/bin/quorvel.exe ]; then bash scripts/windows-installer.sh $(WINDOWS_DIR) $(WINDOWS_DIR)/installer >/dev/null; fi
	@QUORVEL_TEST_SERVER_PROGRAM=$(abspath $(BUILD_DIR))/bin/quorvel-https-test-server \
	  bash scripts/wine-tests.sh $(WINDOWS_DIR) $(WINDOWS_DIR)/bin/quorvel_tests.exe --gtest_brief=1
	@QUORVEL_SIGNED_COPIES=$(abspath $(WINDOWS_DIR))/signed \
	  QUORVEL_WINDOWS_INSTALLER=$$(ls $(abspath $(WINDOWS_DIR))/installer/quorvel-setup-*.exe 2>/dev/null | head -1) \
	  bash scripts/wine-tests.sh $(WINDOWS_DIR) $(WINDOWS_DIR)/bin/quorvel_windows_tests.exe --gtest_brief=1

# The Windows installer of $(WINDOWS_DIR)'s build, signed (QUORVEL_SIGN_CERT / QUORVEL_SIGN_KEY,
# else a test certificate made for the run), into dist/windows/.
windows-release: windows
	@bash scripts/windows-installer.sh $(WINDOWS_DIR) dist/windows

test-panel:
	@if [ -f panel/package.json ]; then \
	  npm --prefix panel run --silent typecheck && \
	  npm --prefix panel test && \
	  npm --prefix panel run --silent test:e2e; \
	fi

test-devservice:
	@if [ -f devservice/package.json ]; then npm --prefix devservice test --silent; fi

# The real program's main job as a person does it: the shortcut pressed through XTest
# puts each section into our practice program's and zenity's fields (ROAD_RUNS times).
ROAD_RUNS ?= 1
test-road:
	@bash scripts/with-desktop-session.sh python3 tests/program/road_test.py $(BUILD_DIR) $(ROAD_RUNS)

# Two releases made with scripts/release.sh; the older one installed for a user updates
# itself from the newer one served on loopback (its build stays in $(UPDATE_E2E_DIR)).
test-update:
	@bash scripts/with-desktop-session.sh python3 tests/program/update_end_to_end.py $(UPDATE_E2E_DIR)

# The stand-in web service on http://127.0.0.1:8787 (sample accounts, notes API, sign-in).
devservice: deps
	@npm --prefix devservice start --silent

# The program of the dev flavour (its own build folder), started on this desktop against
# the stand-in web service that `make devservice` runs on http://127.0.0.1:8787.
dev: deps
	@cmake -S . -B $(DEV_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_BUILD_ENV=dev -DQUORVEL_TESTS=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(DEV_DIR) -j $(JOBS) --target quorvel
	@$(DEV_DIR)/bin/quorvel

# The real program of the demo flavour (its own build folder), then the scripted bridge
# sessions on the in-memory desktop. Only what the demo runs is built: no test tree.
demo: deps
	@cmake -S . -B $(DEMO_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_BUILD_ENV=demo -DQUORVEL_TESTS=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(DEMO_DIR) -j $(JOBS) --target quorvel quorvel-screenshot quorvel-bridge
	@bash scripts/demo-program.sh $(DEMO_DIR) $(BUILD_DIR)/demo
	@echo
	@bash scripts/demo.sh $(DEMO_DIR)
	@echo
	@bash scripts/demo.sh $(DEMO_DIR) scripts/demo/insert-session.jsonl scripts/demo/practice-desktop.json

# The program for this user under PREFIX (default ~/.local), built in the flavour
# INSTALL_FLAVOUR (default prod, which needs the real service addresses: see
# config/build-flavours.json and the QUORVEL_* variables panel/build-config.mjs reads).
install: deps
	@cmake -S . -B $(INSTALL_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEL_BUILD_ENV=$(INSTALL_FLAVOUR) -DQUORVEL_TESTS=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(INSTALL_DIR) -j $(JOBS) --target quorvel
	@bash scripts/install.sh $(INSTALL_DIR) $(PREFIX)

# A signed release of the Linux program and its update manifest:
#   make release VERSION=1.2.0 KEY=minisign.key PUBKEY=minisign.pub BASE_URL=https://host/releases
# (scripts/release.sh lists the optional settings: MANIFEST_URL, FLAVOUR, SIGNER, NOTES.)
release: deps
	@bash scripts/release.sh "$(VERSION)" "$(KEY)" "$(PUBKEY)" "$(BASE_URL)" $(RELEASE_DIR)

bench: deps
	@cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEL_BUILD_ENV=test -DQUORVEL_TESTS=OFF -DQUORVEL_BENCH=ON >/dev/null
	@cmake --build $(BENCH_DIR) -j $(JOBS)
	@$(BENCH_DIR)/bin/quorvel_bench
	@bash scripts/with-desktop-session.sh python3 bench/program_start.py $(BENCH_DIR)
	@if [ -x $(BENCH_DIR)/bin/quorvel_desktop_bench ]; then bash scripts/bench-desktop.sh $(BENCH_DIR); fi
	@bash scripts/with-desktop-session.sh python3 bench/road_bench.py $(BENCH_DIR)
	@if [ -f panel/package.json ]; then npm --prefix panel run --silent bench; fi
	@$(MAKE) --no-print-directory bench-windows

# Under Wine: our insert into the Win32 practice program against SendInput typing.
bench-windows: windows
	@cmake --build $(WINDOWS_DIR) -j $(JOBS) --target quorvel_windows_bench
	@bash scripts/wine-tests.sh $(WINDOWS_DIR) $(WINDOWS_DIR)/bin/quorvel_windows_bench.exe

# The headless native side built with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer (no GTK program) in its own folder: the native tests except
# those that drive windows, then the scripted quorvel-bridge sessions. Any report fails
# the run. Part of make test.
sanitize: deps test-sanitize

test-sanitize:
	@CC=clang CXX=clang++ cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_BUILD_ENV=test -DQUORVEL_SANITIZE=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(SANITIZE_DIR) -j $(JOBS) --target quorvel_tests quorvel-bridge
	@bash scripts/with-desktop-session.sh bash scripts/run-sanitized.sh $(SANITIZE_DIR) $(JOBS)

fuzz: deps
	@CXX=clang++ cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_TESTS=OFF -DQUORVEL_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS)
	@bash scripts/run-fuzzers.sh $(FUZZ_DIR) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD_DIR) $(WINDOWS_DIR) $(BENCH_DIR) $(FUZZ_DIR) $(SANITIZE_DIR) $(DEMO_DIR) $(DEV_DIR) panel/dist

# quorvel — make demo runs the program's main job, make test runs every test.
BUILD_DIR ?= build
RELEASE_DIR ?= dist/release
BENCH_DIR ?= build-bench
FUZZ_DIR  ?= build-fuzz
JOBS      ?= 2
FUZZ_SECONDS ?= 180
CMAKE_FLAGS ?=

.PHONY: all deps build native panel test test-native test-panel test-devservice devservice demo release bench fuzz clean

all: build

deps:
	@bash scripts/install-deps.sh

build: deps native panel

native:
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS)

panel:
	@if [ -f panel/package.json ]; then npm --prefix panel run --silent build; fi

test: build test-native test-panel test-devservice

test-native:
	@bash scripts/with-desktop-session.sh ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

test-panel:
	@if [ -f panel/package.json ]; then \
	  npm --prefix panel run --silent typecheck && \
	  npm --prefix panel test && \
	  npm --prefix panel run --silent test:e2e; \
	fi

test-devservice:
	@if [ -f devservice/package.json ]; then npm --prefix devservice test --silent; fi

# The stand-in web service on http://127.0.0.1:8787 (sample accounts, notes API, sign-in).
devservice: deps
	@npm --prefix devservice start --silent

demo: build
	@bash scripts/demo.sh $(BUILD_DIR)
	@echo
	@bash scripts/demo.sh $(BUILD_DIR) scripts/demo/insert-session.jsonl scripts/demo/practice-desktop.json

# A signed release of the Linux program and its update manifest:
#   make release VERSION=1.2.0 KEY=minisign.key PUBKEY=minisign.pub BASE_URL=https://host/releases
# (scripts/release.sh lists the optional settings: MANIFEST_URL, FLAVOUR, SIGNER, NOTES.)
release: deps
	@bash scripts/release.sh "$(VERSION)" "$(KEY)" "$(PUBKEY)" "$(BASE_URL)" $(RELEASE_DIR)

bench: deps
	@cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEL_TESTS=OFF -DQUORVEL_BENCH=ON >/dev/null
	@cmake --build $(BENCH_DIR) -j $(JOBS)
	@$(BENCH_DIR)/bin/quorvel_bench
	@if [ -f panel/package.json ]; then npm --prefix panel run --silent bench; fi

fuzz: deps
	@CXX=clang++ cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_TESTS=OFF -DQUORVEL_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS)
	@bash scripts/run-fuzzers.sh $(FUZZ_DIR) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD_DIR) $(BENCH_DIR) $(FUZZ_DIR) panel/dist

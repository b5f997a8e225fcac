# Quick start: `make demo` rates the bundled example, `make test` runs every test.
# `make bench` runs every benchmark at a small size (a minute or so);
# `make bench FULL=1` at the full sizes, with the real tournament files of
# TCEC when that directory exists.
BUILD ?= build
JOBS ?= 4
FULL ?=
# Options of the first configuration, e.g. CMAKE_FLAGS=-DELORATE_WERROR=ON.
CMAKE_FLAGS ?=
TCEC ?= $(abspath ../shared/data/tcec)

.PHONY: all build demo test bench clean plots format check-format

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	./$(BUILD)/elorate < examples/demo.txt

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Arguments of each benchmark: empty means its full sizes.
ifeq ($(FULL),)
BENCH_MODEL = 50000 500 300
BENCH_INTERVALS = 40 200 400
BENCH_COVARIANCE = --covariance 500 --covariance 1000 --commands 400
BENCH_SIMULATE = 5000
BENCH_ROAD = --games 50000 --generated 200000 2000 --tcec $(TCEC)
BENCH_MAINTENANCE = --games 100000 --benchmark_min_time=0.05
BENCH_PGN = --size 32 --runs 1 --split 60 --xz-level 1 --name-games 200000 --name-players 20000
else
BENCH_MODEL =
BENCH_INTERVALS =
BENCH_COVARIANCE =
BENCH_SIMULATE =
BENCH_ROAD = --games 100000 --games 1000000 --generated 10000000 10000 \
             --tcec $(TCEC)
BENCH_MAINTENANCE =
BENCH_PGN = --tcec $(TCEC)
endif

bench: build
	./$(BUILD)/bench_model $(BENCH_MODEL)
	./$(BUILD)/bench_intervals $(BENCH_INTERVALS)
	./$(BUILD)/bench_covariance $(BENCH_COVARIANCE)
	./$(BUILD)/bench_simulate $(BENCH_SIMULATE)
	./$(BUILD)/bench_road $(BENCH_ROAD)
	./$(BUILD)/bench_pgn $(BENCH_PGN)
	@if [ -x ./$(BUILD)/bench_maintenance ]; then \
	  ./$(BUILD)/bench_maintenance $(BENCH_MAINTENANCE); \
	else echo "bench_maintenance skipped: Google Benchmark not installed"; fi

# Pictures of the model checks and ratings (needs gnuplot): $(PLOTS)/*.png
PLOTS ?= $(BUILD)/plots
plots: build
	examples/plots/make_plots.sh $(BUILD)/elorate $(PLOTS)

clean:
	rm -rf $(BUILD)

# Formats the C++ sources in place with clang-format-14 and .clang-format;
# `make check-format` only names the files that are not formatted.
format:
	tests/layout/check_format.sh --fix

check-format:
	tests/layout/check_format.sh

# Installs the program and its manual page under PREFIX.
PREFIX ?= /usr/local
.PHONY: install
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

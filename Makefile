# Quick start: `make demo` rates the bundled example, `make test` runs every test.
BUILD ?= build
JOBS ?= 4

.PHONY: all build demo test bench clean plots

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	./$(BUILD)/elorate < examples/demo.txt

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Pictures of the model checks and ratings (needs gnuplot): $(PLOTS)/*.png
PLOTS ?= $(BUILD)/plots
plots: build
	examples/plots/make_plots.sh $(BUILD)/elorate $(PLOTS)

clean:
	rm -rf $(BUILD)

# Installs the program and its manual page under PREFIX.
PREFIX ?= /usr/local
.PHONY: install
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# Compile flags of a fuzz build (HUB_FUZZ=ON), included before the libraries are defined. The
# fuzz targets live in the address+undefined sanitizer build: every library of it is built with
# the fuzzer's coverage counters as well, so one build serves the sanitizer tests and the
# fuzzers, and a fault deep in a parser is seen where it happens. Only clang has libFuzzer.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "HUB_FUZZ needs clang (e.g. CXX=clang++-14 CC=clang-14)")
endif()
if(NOT HUB_SANITIZE STREQUAL "address")
  message(FATAL_ERROR "HUB_FUZZ lives in the address sanitizer build: set HUB_SANITIZE=address")
endif()
add_compile_options(-fsanitize=fuzzer-no-link
  -fsanitize-coverage-ignorelist=${CMAKE_SOURCE_DIR}/fuzz/coverage_ignore.txt)

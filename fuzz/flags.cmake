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
# The ignore list is named by its path from the build folder, where Ninja runs every compile, so
# that the compile commands name nothing of the clone's own folder and a clone of the same tree in
# another folder finds these objects in the compiler cache (scripts/test sets its base folder).
# The compiler cache hashes the list's content with each compile: a changed list recompiles.
set(hub_coverage_ignorelist ${CMAKE_SOURCE_DIR}/fuzz/coverage_ignore.txt)
if(CMAKE_GENERATOR MATCHES "Ninja")
  file(RELATIVE_PATH hub_coverage_ignorelist_arg ${CMAKE_BINARY_DIR} ${hub_coverage_ignorelist})
else()
  set(hub_coverage_ignorelist_arg ${hub_coverage_ignorelist})
endif()
add_compile_options(-fsanitize=fuzzer-no-link
  -fsanitize-coverage-ignorelist=${hub_coverage_ignorelist_arg})
if(CCACHE_PROGRAM)
  list(INSERT CMAKE_CXX_COMPILER_LAUNCHER 3 CCACHE_EXTRAFILES=${hub_coverage_ignorelist})
  set(CMAKE_C_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
    CCACHE_EXTRAFILES=${hub_coverage_ignorelist} ${CCACHE_PROGRAM})
endif()

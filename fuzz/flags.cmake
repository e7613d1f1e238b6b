# Compile flags of a fuzz build (HUB_FUZZ=ON), included before the libraries are defined: every
# library is built with the fuzzer's coverage counters and the address and undefined-behaviour
# sanitizers, so a fault deep in a parser is seen where it happens. Only clang has libFuzzer.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "HUB_FUZZ needs clang (e.g. CXX=clang++-14 CC=clang-14)")
endif()
if(NOT HUB_SANITIZE STREQUAL "")
  message(FATAL_ERROR "HUB_FUZZ brings its own sanitizers: leave HUB_SANITIZE empty")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                    -fno-omit-frame-pointer -gline-tables-only)
add_link_options(-fsanitize=address,undefined)

# Compiler flags shared by every target of the project.
add_library(tamsol_options INTERFACE)
target_compile_options(tamsol_options INTERFACE
  -Wall -Wextra
  # A name that hides another, a base class deleted through a pointer without a virtual
  # destructor and an override that hides the base's other overloads are faults, not style.
  -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
  # Simulation results must be identical in every preset.
  -ffp-contract=off -fno-fast-math)
target_include_directories(tamsol_options INTERFACE ${PROJECT_SOURCE_DIR})

if(TAMSOL_WERROR)
  target_compile_options(tamsol_options INTERFACE -Werror)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC 12 reports these inside the standard library headers when sanitizers run at -O1, and
    # at the release build's -O3; they stay warnings there, every other warning is an error.
    target_compile_options(tamsol_options INTERFACE
      -Wno-error=maybe-uninitialized -Wno-error=stringop-overflow -Wno-error=array-bounds)
  endif()
endif()

if(TAMSOL_SANITIZE)
  # The game's own code runs under both sanitizers. Test programs' own sources (targets with
  # TAMSOL_TEST_CODE set) carry AddressSanitizer only: undefined-behaviour checks in GoogleTest's
  # expanded macros made up nearly half of the test build's time, and checked nothing of the game.
  target_compile_options(tamsol_options INTERFACE
    $<IF:$<BOOL:$<TARGET_PROPERTY:TAMSOL_TEST_CODE>>,-fsanitize=address,-fsanitize=address$<COMMA>undefined>
    -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(tamsol_options INTERFACE -fsanitize=address,undefined)
endif()

if(TAMSOL_FUZZ)
  # Coverage instrumentation for everything the fuzz targets reach.
  target_compile_options(tamsol_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined)
  target_link_options(tamsol_options INTERFACE -fsanitize=address,undefined)
endif()

# libFuzzer targets. Components declare them with pq_add_fuzzer; the seed
# corpus lives in corpus/<name>/ beside the declaring CMakeLists.txt.
#
# The ordinary (g++) build links each target's sources with a small replay
# driver under the target's name, and ctest's <name>_smoke replays the seed
# corpus and fixed variants of it through it: every target is compiled and exercised on every build, without a
# second, instrumented tree. Real fuzzing needs libFuzzer, which comes with
# clang: scripts/fuzz configures the tree again below build/fuzz with clang,
# coverage hooks and the address and undefined-behaviour sanitizers
# (PQ_FUZZ_BUILD), builds only the targets and what they link, and runs them.
# -DPQ_FUZZ_SMOKE=libfuzzer brings that tree into the ordinary build again and
# makes each smoke run three seconds of real fuzzing.
option(PQ_FUZZ_BUILD "Internal: this tree is the clang build of the fuzz targets" OFF)
set(PQ_FUZZ_SMOKE "replay" CACHE STRING "What ctest's fuzz smoke runs do: replay (seed corpus) or libfuzzer")

# Header-only: the scratch folder a target's files go to, removed when it
# exits (tests/fuzz_support/fuzz_scratch.h). Every target gets it.
add_library(pq_fuzz_scratch INTERFACE)
target_include_directories(pq_fuzz_scratch INTERFACE ${PROJECT_SOURCE_DIR}/tests/fuzz_support)

if(PQ_FUZZ_BUILD)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  add_compile_definitions(PQ_FUZZING)
  add_custom_target(pq_fuzzers)
else()
  add_library(pq_fuzz_replay STATIC ${PROJECT_SOURCE_DIR}/tests/fuzz_replay/fuzz_replay_main.cpp)
  set(PQ_FUZZ_LIBFUZZER_SMOKE OFF)
  if(PQ_FUZZ_SMOKE STREQUAL "libfuzzer")
    find_program(PQ_CLANGXX NAMES clang++ clang++-16 clang++-15 clang++-14)
    find_program(PQ_CLANG NAMES clang clang-16 clang-15 clang-14)
    if(NOT PQ_CLANGXX OR NOT PQ_CLANG)
      message(WARNING "PQ_FUZZ_SMOKE=libfuzzer: clang not found, the smoke runs replay the seeds")
    else()
      set(PQ_FUZZ_LIBFUZZER_SMOKE ON)
      include(ExternalProject)
      if(CMAKE_GENERATOR MATCHES "Make")
        set(fuzz_build_command $(MAKE) pq_fuzzers)  # shares the make job server
      else()
        set(fuzz_build_command ${CMAKE_COMMAND} --build <BINARY_DIR> --target pq_fuzzers)
      endif()
      ExternalProject_Add(pq_fuzz_build
        SOURCE_DIR ${PROJECT_SOURCE_DIR}
        BINARY_DIR ${CMAKE_BINARY_DIR}/fuzz
        CMAKE_ARGS -DPQ_FUZZ_BUILD=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
                   -DCMAKE_C_COMPILER=${PQ_CLANG} -DCMAKE_CXX_COMPILER=${PQ_CLANGXX}
                   -DCMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER}
                   -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER}
        BUILD_COMMAND ${fuzz_build_command}
        INSTALL_COMMAND ""
        BUILD_ALWAYS ON)
    endif()
  endif()
endif()

# pq_add_fuzzer(name SOURCES file... [LIBRARIES lib...] [DICT file] [MAX_LEN bytes]
#               [SMOKE_VARIANTS n])
# SMOKE_VARIANTS lowers the replay's 2000 variants for a target whose inputs
# each take long (one that waits on a socket, say).
function(pq_add_fuzzer name)
  cmake_parse_arguments(F "" "DICT;MAX_LEN;SMOKE_VARIANTS" "SOURCES;LIBRARIES" ${ARGN})
  set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
  if(PQ_FUZZ_BUILD)
    add_executable(${name} ${F_SOURCES})
    pq_record_tree_path_target(${name})
    target_link_libraries(${name} PRIVATE pq_fuzz_scratch ${F_LIBRARIES})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_dependencies(pq_fuzzers ${name})
    set(options "corpus=${corpus}\n")
    if(F_DICT)
      string(APPEND options "dict=${CMAKE_CURRENT_SOURCE_DIR}/${F_DICT}\n")
    endif()
    if(F_MAX_LEN)
      string(APPEND options "max_len=${F_MAX_LEN}\n")
    endif()
    # scripts/fuzz finds the targets by these files.
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${name}.fuzz ${options})
    return()
  endif()
  if(PQ_FUZZ_LIBFUZZER_SMOKE)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    add_test(NAME ${name}_smoke
             COMMAND ${PROJECT_SOURCE_DIR}/scripts/fuzz --smoke ${CMAKE_BINARY_DIR}/fuzz/${folder}/${name})
    set_tests_properties(${name}_smoke PROPERTIES ${PQ_TEST_ENVIRONMENT})
  else()
    add_executable(${name} ${F_SOURCES})
    pq_record_tree_path_target(${name})
    target_link_libraries(${name} PRIVATE pq_fuzz_replay pq_fuzz_scratch ${F_LIBRARIES})
    set(variants)
    if(F_SMOKE_VARIANTS)
      set(variants --variants ${F_SMOKE_VARIANTS})
    endif()
    add_test(NAME ${name}_smoke COMMAND ${name} ${variants} ${corpus})
    set_tests_properties(${name}_smoke PROPERTIES TIMEOUT 300 ${PQ_TEST_ENVIRONMENT})
  endif()
endfunction()

# libFuzzer targets. The project is built with g++, libFuzzer comes with
# clang: when clang++ and its fuzzer runtime are installed, the whole tree is
# configured a second time below build/fuzz with clang, coverage hooks and the
# address and undefined-behaviour sanitizers, and only the fuzz targets (and
# the libraries they link) are built there. Components declare their targets
# with pq_add_fuzzer; each gets a short smoke run in ctest, and scripts/fuzz
# finds and runs all of them longer.
option(PQ_FUZZ_BUILD "Internal: this tree is the clang build of the fuzz targets" OFF)

if(PQ_FUZZ_BUILD)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  add_compile_definitions(PQ_FUZZING)
  add_custom_target(pq_fuzzers)
else()
  set(PQ_FUZZ_ENABLED OFF)
  find_program(PQ_CLANGXX NAMES clang++ clang++-16 clang++-15 clang++-14)
  find_program(PQ_CLANG NAMES clang clang-16 clang-15 clang-14)
  if(NOT PQ_CLANGXX OR NOT PQ_CLANG)
    message(STATUS "fuzz targets: clang not found, not built (their smoke runs are skipped)")
  else()
    set(probe ${CMAKE_BINARY_DIR}/fuzzer_probe.cpp)
    file(WRITE ${probe} "#include <cstdint>\n#include <cstddef>\nextern \"C\" int LLVMFuzzerTestOneInput(const uint8_t *, size_t) { return 0; }\n")
    execute_process(COMMAND ${PQ_CLANGXX} -fsanitize=fuzzer ${probe} -o ${CMAKE_BINARY_DIR}/fuzzer_probe
                    RESULT_VARIABLE probe_result OUTPUT_QUIET ERROR_QUIET)
    if(NOT probe_result EQUAL 0)
      message(STATUS "fuzz targets: ${PQ_CLANGXX} has no libFuzzer runtime, not built (their smoke runs are skipped)")
    else()
      set(PQ_FUZZ_ENABLED ON)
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

# pq_add_fuzzer(name SOURCES file... [LIBRARIES lib...] [DICT file] [MAX_LEN bytes])
# The seed corpus lives in corpus/<name>/ beside the declaring CMakeLists.txt.
function(pq_add_fuzzer name)
  cmake_parse_arguments(F "" "DICT;MAX_LEN" "SOURCES;LIBRARIES" ${ARGN})
  if(PQ_FUZZ_BUILD)
    add_executable(${name} ${F_SOURCES})
    target_link_libraries(${name} PRIVATE ${F_LIBRARIES})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_dependencies(pq_fuzzers ${name})
    set(options "corpus=${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name}\n")
    if(F_DICT)
      string(APPEND options "dict=${CMAKE_CURRENT_SOURCE_DIR}/${F_DICT}\n")
    endif()
    if(F_MAX_LEN)
      string(APPEND options "max_len=${F_MAX_LEN}\n")
    endif()
    # scripts/fuzz finds the targets by these files.
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${name}.fuzz ${options})
  elseif(PQ_FUZZ_ENABLED)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    add_test(NAME ${name}_smoke
             COMMAND ${PROJECT_SOURCE_DIR}/scripts/fuzz --smoke ${CMAKE_BINARY_DIR}/fuzz/${folder}/${name})
  else()
    add_test(NAME ${name}_smoke
             COMMAND sh -c "echo '${name}: skipped, clang with libFuzzer is not installed'; exit 77")
    set_tests_properties(${name}_smoke PROPERTIES SKIP_RETURN_CODE 77)
  endif()
endfunction()

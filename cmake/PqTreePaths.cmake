# Test objects that do not depend on the clone's folder. Tests find their data
# and programs through definitions such as PQ_CORPUS_DIR="<source>/tests/...",
# CV2APP_PATH="$<TARGET_FILE:cv2app>"; a compiler cache rewrites the absolute
# paths of include and source arguments relative to the tree, never the text
# of a definition, so such an object would differ in every clone and never be
# shared. At the end of the configure step every recorded test, benchmark and
# fuzz target has each definition whose value lies in the source or build
# tree rewritten to a call with the RELATIVE path,
#   PQ_CORPUS_DIR=pq_source_path("tests/integration/corpus"),
# and gets tests/support/tree_paths: the only object that holds the roots.
# The macros keep their names; they are now `const char *` expressions, not
# string literals.

add_library(pq_tree_paths STATIC ${PROJECT_SOURCE_DIR}/tests/support/tree_paths.cpp)
target_compile_definitions(pq_tree_paths PRIVATE
  PQ_TREE_SOURCE_ROOT="${PROJECT_SOURCE_DIR}" PQ_TREE_BINARY_ROOT="${PROJECT_BINARY_DIR}")

# Components' test-only targets record themselves here (pq_add_test_executable,
# pq_add_benchmark, pq_add_fuzzer); product targets never do.
function(pq_record_tree_path_target name)
  set_property(GLOBAL APPEND PROPERTY PQ_TREE_PATH_TARGETS ${name})
endfunction()

# `out_var` gets `definition` in its tree-relative form, or unchanged where
# its value is no path into either tree.
function(pq_tree_path_definition definition out_var)
  set(${out_var} "${definition}" PARENT_SCOPE)
  if(NOT definition MATCHES "^([A-Za-z_][A-Za-z0-9_]*)=\"(.*)\"$")
    return()
  endif()
  set(name "${CMAKE_MATCH_1}")
  set(value "${CMAKE_MATCH_2}")
  if(value MATCHES "^\\$<TARGET_FILE(_DIR)?:[^>]+>")
    # A program or its folder: where the build puts it, known only at generation.
    set(${out_var} "${name}=pq_binary_path(\"$<PATH:RELATIVE_PATH,${value},${PROJECT_BINARY_DIR}>\")" PARENT_SCOPE)
    return()
  endif()
  # The build tree may lie inside the source tree: it is looked at first.
  foreach(root IN ITEMS BINARY SOURCE)
    set(root_dir "${PROJECT_${root}_DIR}")
    string(LENGTH "${root_dir}/" prefix_length)
    string(SUBSTRING "${value}/" 0 ${prefix_length} prefix)
    if(NOT prefix STREQUAL "${root_dir}/")
      continue()
    endif()
    string(SUBSTRING "${value}/" ${prefix_length} -1 relative)
    string(REGEX REPLACE "/$" "" relative "${relative}")
    string(TOLOWER "${root}" kind)
    set(${out_var} "${name}=pq_${kind}_path(\"${relative}\")" PARENT_SCOPE)
    return()
  endforeach()
endfunction()

# Rewrites the recorded targets; called once, after every component is added.
function(pq_relocate_tree_paths)
  get_property(targets GLOBAL PROPERTY PQ_TREE_PATH_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(definitions ${target} COMPILE_DEFINITIONS)
    if(NOT definitions)
      continue()
    endif()
    set(rewritten)
    set(changed FALSE)
    foreach(definition IN LISTS definitions)
      pq_tree_path_definition("${definition}" relocated)
      if(NOT relocated STREQUAL definition)
        set(changed TRUE)
      endif()
      list(APPEND rewritten "${relocated}")
    endforeach()
    if(changed)
      set_property(TARGET ${target} PROPERTY COMPILE_DEFINITIONS "${rewritten}")
      target_link_libraries(${target} PRIVATE pq_tree_paths)
      # The shared test header declares the calls already; a second -include
      # would come before it and keep the compiler from using it.
      get_target_property(header_from ${target} PRECOMPILE_HEADERS_REUSE_FROM)
      if(NOT header_from)
        target_compile_options(${target} PRIVATE
          "SHELL:-include ${PROJECT_SOURCE_DIR}/tests/support/tree_paths.h")
      endif()
    endif()
  endforeach()
endfunction()

# Targets whose definitions still name the tree (a product that needs its
# folder, or a test target built another way): listed at configure time, so a
# new one is seen rather than silently missing the cache in every clone.
function(pq_list_tree_path_definitions directory)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    if(target STREQUAL "pq_tree_paths")
      continue()
    endif()
    get_target_property(definitions ${target} COMPILE_DEFINITIONS)
    foreach(definition IN LISTS definitions)
      if(definition MATCHES "=pq_(source|binary)_path\\(")
        continue()
      endif()
      string(FIND "${definition}" "${PROJECT_SOURCE_DIR}" at_source)
      string(FIND "${definition}" "${PROJECT_BINARY_DIR}" at_binary)
      if(NOT at_source EQUAL -1 OR NOT at_binary EQUAL -1 OR definition MATCHES "TARGET_FILE")
        message(STATUS "A definition with a tree path remains in ${target}: ${definition}")
      endif()
    endforeach()
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    pq_list_tree_path_definitions(${subdirectory})
  endforeach()
endfunction()

# Compiler settings shared by every target of the project.
set(KELM_WARNINGS -Wall -Wextra)
if(KELM_WERROR)
  list(APPEND KELM_WARNINGS -Werror)
endif()

# Fuzz targets: built beside the tests of the sanitizer build (asan preset),
# with clang. The library carries libFuzzer's coverage instrumentation
# (kelm_fuzz_instrument); only the targets under fuzz/ link libFuzzer's main.
# A test program linking the instrumented library gets the coverage hooks'
# empty defaults from the sanitizer runtime.
option(KELM_FUZZ "Build the libFuzzer targets (clang only; implies KELM_SANITIZE)" OFF)
if(KELM_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "KELM_FUZZ needs clang (use the asan preset)")
  endif()
  set(KELM_SANITIZE ON)
endif()

if(KELM_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# kelm_fuzz_instrument(<targets...>): with KELM_FUZZ, compiles the targets
# with libFuzzer's coverage instrumentation, which guides the fuzzer.
function(kelm_fuzz_instrument)
  if(KELM_FUZZ)
    foreach(target IN LISTS ARGN)
      target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
    endforeach()
  endif()
endfunction()

# ThreadSanitizer cannot be combined with AddressSanitizer: its own preset.
option(KELM_TSAN "Build with ThreadSanitizer" OFF)
if(KELM_TSAN)
  if(KELM_SANITIZE)
    message(FATAL_ERROR "KELM_TSAN and KELM_SANITIZE exclude each other")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

function(kelm_target_options target)
  target_compile_options(${target} PRIVATE ${KELM_WARNINGS})
endfunction()

# kelm_hide_internals(<target>): compiles the target's sources for the shared
# library: hidden visibility, except for what the public headers declare.
# Every source sees all public headers first (kelm/kelm.h, in a region of
# default visibility), so a function declared there is exported and one
# declared only in an internal header or a source file stays inside.
function(kelm_hide_internals target)
  set(first ${PROJECT_BINARY_DIR}/kelm_exports_first.h)
  file(CONFIGURE OUTPUT ${first} CONTENT [[
// Included before every source of the shared library (kelm_hide_internals).
#pragma GCC visibility push(default)
#include "kelm/kelm.h"
#pragma GCC visibility pop
]])
  set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden)
  target_compile_options(${target} PRIVATE -include ${first})
endfunction()

# The include folder of the build tree: kelm/<folder>/<header> for every
# public header (a link to the source file), and the generated headers. It is
# what applications get from the installed package (include/kelm/...), so
# code in the tree and applications include public headers alike.
set(KELM_INCLUDE_DIR ${PROJECT_BINARY_DIR}/include)

# kelm_publish_headers(<headers...>): makes headers of the source tree public:
# linked into KELM_INCLUDE_DIR/kelm/ at their path below the source root,
# installed there, and recorded in the global property KELM_PUBLIC_HEADERS
# (paths as applications include them: kelm/util/files.h).
function(kelm_publish_headers)
  foreach(header IN LISTS ARGN)
    cmake_path(RELATIVE_PATH header BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE relative)
    cmake_path(GET relative PARENT_PATH folder)
    file(MAKE_DIRECTORY ${KELM_INCLUDE_DIR}/kelm/${folder})
    file(CREATE_LINK ${header} ${KELM_INCLUDE_DIR}/kelm/${relative} SYMBOLIC)
    install(FILES ${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kelm/${folder})
    set_property(GLOBAL APPEND PROPERTY KELM_PUBLIC_HEADERS kelm/${relative})
  endforeach()
endfunction()

# kelm_add_subsystem([SUBDIRS <dirs...>] [PUBLIC <headers...>]): adds every
# .cpp of the calling folder (and of the folders named by SUBDIRS) to the
# library. Its headers are private unless named by PUBLIC (paths relative to
# the folder): those are published (kelm/<folder>/<header>, see
# kelm_publish_headers) and installed. Private headers (the subsystem's own
# details, test hooks, vendor contract headers) are reached by the library's
# sources and its tests through the private include path of the source tree
# (target kelm_internal), never installed.
function(kelm_add_subsystem)
  cmake_parse_arguments(ARG "" "" "SUBDIRS;PUBLIC" ${ARGN})
  set(dirs ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(sub IN LISTS ARG_SUBDIRS)
    list(APPEND dirs ${CMAKE_CURRENT_SOURCE_DIR}/${sub})
  endforeach()
  set(sources)
  foreach(dir IN LISTS dirs)
    file(GLOB dir_sources CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND sources ${dir_sources})
  endforeach()
  set(headers)
  foreach(public IN LISTS ARG_PUBLIC)
    set(path ${CMAKE_CURRENT_SOURCE_DIR}/${public})
    if(NOT EXISTS ${path})
      message(FATAL_ERROR "kelm_add_subsystem: no public header ${path}")
    endif()
    list(APPEND headers ${path})
  endforeach()
  target_sources(kelm_objects PRIVATE ${sources})
  kelm_publish_headers(${headers})
endfunction()

# kelm_link_complete(<shared library targets...>): links each with every
# symbol resolved (-Wl,--no-undefined), so a missing definition fails the
# build rather than the load. Not under clang's sanitizers: clang leaves
# their runtime out of shared libraries for the program to bring it.
function(kelm_link_complete)
  if(KELM_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    return()
  endif()
  foreach(target IN LISTS ARGN)
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endforeach()
endfunction()

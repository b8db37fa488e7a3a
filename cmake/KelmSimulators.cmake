# Every shared-library simulator lands in this one folder; the tests put it
# in KELM_LIB_PATH, so the library finds its simulators where it would find
# the vendors' libraries.
find_package(Threads REQUIRED)
set(KELM_SIM_LIBRARY_DIR ${PROJECT_BINARY_DIR}/sim)
# Every simulator library but the variants: what the virtual instrument
# offers an application, and what is installed with it.
add_custom_target(kelm_sim_libraries)

# kelm_add_simulator_library(<vendor library name> <sources...>
#                            [VARIANT <name> DEFINES <definitions...>]
#                            [FILE_VERSION <a.b.c.d>]): builds the
# simulator of a vendor library ("KelmCANopen.dll") as the shared library
# libKelmCANopen.so in KELM_SIM_LIBRARY_DIR. Only the exports declared with
# KELM_VENDOR_API/KELM_VENDOR_VISIBLE are visible, the control interface
# (sim/shlib/sim_control.h) is built in, and neither kelm nor kelm_platform
# is linked: a simulator with its own copy of them would have its own clock,
# printer and named objects, out of the tests' reach. It stays loaded to the
# end of the process, as a vendor library with threads does. The target is named
# sim_<name> (sim_KelmCANopen); tests that load it add a dependency on it.
# A VARIANT (a library built from the same sources with DEFINES, say with an
# export left out) goes to KELM_SIM_LIBRARY_DIR/<variant>/ under the same
# file name, as target sim_<name>_<variant>; a test points KELM_LIB_PATH at
# that folder. A FILE_VERSION gives the file that version as a vendor
# library's file carries it: libKelmCANopen.so.a.b.c.d, loaded through the
# link libKelmCANopen.so; its shared-object name (libKelmCANopen.so.a) tells
# it apart from the full simulator.
function(kelm_add_simulator_library vendor_name)
  cmake_parse_arguments(ARG "" "VARIANT;FILE_VERSION" "DEFINES" ${ARGN})
  string(REGEX REPLACE "\\.[dD][lL][lL]$" "" base "${vendor_name}")
  set(target sim_${base})
  set(out_dir ${KELM_SIM_LIBRARY_DIR})
  if(ARG_VARIANT)
    set(target sim_${base}_${ARG_VARIANT})
    set(out_dir ${KELM_SIM_LIBRARY_DIR}/${ARG_VARIANT})
  endif()
  add_library(${target} SHARED ${ARG_UNPARSED_ARGUMENTS} ${PROJECT_SOURCE_DIR}/sim/shlib/sim_core.cpp)
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${base}
    PREFIX lib
    SUFFIX .so
    LIBRARY_OUTPUT_DIRECTORY ${out_dir}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_compile_definitions(${target} PRIVATE ${ARG_DEFINES})
  if(ARG_FILE_VERSION)
    string(REGEX MATCH "^[0-9]+" major "${ARG_FILE_VERSION}")
    set_target_properties(${target} PROPERTIES VERSION ${ARG_FILE_VERSION} SOVERSION ${major})
  endif()
  if(ARG_VARIANT AND NOT ARG_FILE_VERSION)
    # Without a shared-object name, so the loader tells variants apart from
    # the full simulator in one process instead of matching them by name.
    set_target_properties(${target} PROPERTIES NO_SONAME ON)
  endif()
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR} ${KELM_INCLUDE_DIR})
  target_link_libraries(${target} PRIVATE Threads::Threads)
  # Never unloaded once loaded (-z nodelete): its core is made once and
  # never destroyed (sim/shlib/sim_core.h), and threads of its own or of the
  # library may use it until the process ends.
  target_link_options(${target} PRIVATE -Wl,-z,nodelete)
  kelm_link_complete(${target})
  kelm_target_options(${target})
  if(NOT ARG_VARIANT)
    add_dependencies(kelm_sim_libraries ${target})
    set_property(GLOBAL APPEND PROPERTY KELM_SIM_LIBRARY_TARGETS ${target})
  endif()
endfunction()

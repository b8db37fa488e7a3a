# Installs the library, its public headers, the programs and a CMake package
# configuration, so that an application finds it with find_package(Kelm).
include(CMakePackageConfigHelpers)

# A static kelm needs the platform layer's archive beside it; a shared one
# holds the platform layer.
set(KELM_INSTALLED_LIBRARIES kelm)
if(NOT BUILD_SHARED_LIBS)
  list(APPEND KELM_INSTALLED_LIBRARIES kelm_platform)
endif()
install(TARGETS ${KELM_INSTALLED_LIBRARIES} EXPORT KelmTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
# The programs find a shared library in ../lib beside their own folder, so
# an installation runs from any prefix without LD_LIBRARY_PATH.
cmake_path(RELATIVE_PATH CMAKE_INSTALL_LIBDIR BASE_DIRECTORY ${CMAKE_INSTALL_BINDIR} OUTPUT_VARIABLE KELM_LIB_FROM_BIN)
foreach(program mapconv mapinfo gen_ascii)
  if(TARGET ${program})
    set_target_properties(${program} PROPERTIES INSTALL_RPATH "$ORIGIN/${KELM_LIB_FROM_BIN}")
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# The virtual instrument: its programs, the simulator libraries it puts on
# the library search folder, and the calibration files of its families.
# kelm-virtual finds them from its own place.
get_property(KELM_SIM_LIBRARY_TARGETS GLOBAL PROPERTY KELM_SIM_LIBRARY_TARGETS)
install(TARGETS kelm-virtual kelm-sim-device RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS ${KELM_SIM_LIBRARY_TARGETS} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/kelm/sim)
install(DIRECTORY examples/instruments DESTINATION ${CMAKE_INSTALL_DATADIR}/kelm)

# For application developers: the documentation, the sample data file, the
# example calibration files, and the examples that need nothing but the
# installed package, with a CMakeLists.txt that builds and tests them.
set(KELM_DATA_DESTINATION ${CMAKE_INSTALL_DATADIR}/kelm)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY docs DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES examples/sample.asc DESTINATION ${KELM_DATA_DESTINATION})
install(DIRECTORY examples/cal DESTINATION ${KELM_DATA_DESTINATION})
install(DIRECTORY examples/ramps DESTINATION ${KELM_DATA_DESTINATION} PATTERN "*.cpp" EXCLUDE)
set(KELM_EXAMPLE_DATA unused)
include(${PROJECT_SOURCE_DIR}/examples/api/examples.cmake)
list(TRANSFORM KELM_INSTALLED_EXAMPLES APPEND .cpp OUTPUT_VARIABLE KELM_EXAMPLE_SOURCES)
list(TRANSFORM KELM_EXAMPLE_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/examples/api/)
install(FILES ${KELM_EXAMPLE_SOURCES} ${PROJECT_SOURCE_DIR}/examples/api/examples.cmake
  DESTINATION ${KELM_DATA_DESTINATION}/examples)
install(FILES ${PROJECT_SOURCE_DIR}/examples/api/installed_CMakeLists.txt
  DESTINATION ${KELM_DATA_DESTINATION}/examples RENAME CMakeLists.txt)
install(EXPORT KelmTargets NAMESPACE Kelm:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Kelm)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/KelmConfig.cmake.in
  ${PROJECT_BINARY_DIR}/KelmConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Kelm)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/KelmConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/KelmConfig.cmake ${PROJECT_BINARY_DIR}/KelmConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Kelm)

# kelm.pc beside the CMake package, for builds that use pkg-config. Its
# prefix is found from its own place, so the installation can move.
cmake_path(RELATIVE_PATH CMAKE_INSTALL_PREFIX BASE_DIRECTORY ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig
  OUTPUT_VARIABLE KELM_PC_PREFIX_FROM_PC)
set(KELM_PC_SYSTEM_LIBS "-pthread")
if(CMAKE_DL_LIBS)
  string(APPEND KELM_PC_SYSTEM_LIBS " -l${CMAKE_DL_LIBS}")
endif()
if(BUILD_SHARED_LIBS)
  set(KELM_PC_LIBS "-lkelm")
  set(KELM_PC_LIBS_PRIVATE "${KELM_PC_SYSTEM_LIBS}")
else()
  set(KELM_PC_LIBS "-lkelm -lkelm_platform ${KELM_PC_SYSTEM_LIBS}")
  set(KELM_PC_LIBS_PRIVATE "")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/kelm.pc.in ${PROJECT_BINARY_DIR}/kelm.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/kelm.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

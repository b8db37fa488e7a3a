# Installs the library, its public headers, the programs and a CMake package
# configuration, so that an application finds it with find_package(Kelm).
include(CMakePackageConfigHelpers)

install(TARGETS kelm kelm_platform EXPORT KelmTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
foreach(program mapconv mapinfo)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
install(EXPORT KelmTargets NAMESPACE Kelm:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Kelm)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/KelmConfig.cmake.in
  ${PROJECT_BINARY_DIR}/KelmConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Kelm)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/KelmConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/KelmConfig.cmake ${PROJECT_BINARY_DIR}/KelmConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Kelm)

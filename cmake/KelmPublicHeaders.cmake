# Completes the build tree's include folder once every subsystem has published
# its headers: the version header, the umbrella header, no link left from a
# header that is no longer public; then installs the generated headers.
configure_file(${PROJECT_SOURCE_DIR}/cmake/version.h.in ${KELM_INCLUDE_DIR}/kelm/version.h @ONLY)

get_property(KELM_PUBLIC_HEADERS GLOBAL PROPERTY KELM_PUBLIC_HEADERS)
list(SORT KELM_PUBLIC_HEADERS)
set(KELM_UMBRELLA_INCLUDES "#include \"kelm/version.h\"\n")
foreach(header IN LISTS KELM_PUBLIC_HEADERS)
  if(header MATCHES "\\.h$")
    string(APPEND KELM_UMBRELLA_INCLUDES "#include \"${header}\"\n")
  endif()
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/cmake/kelm.h.in ${KELM_INCLUDE_DIR}/kelm/kelm.h @ONLY)

file(GLOB_RECURSE present LIST_DIRECTORIES false RELATIVE ${KELM_INCLUDE_DIR} ${KELM_INCLUDE_DIR}/kelm/*)
list(REMOVE_ITEM present ${KELM_PUBLIC_HEADERS} kelm/version.h kelm/kelm.h)
foreach(stale IN LISTS present)
  file(REMOVE ${KELM_INCLUDE_DIR}/${stale})
endforeach()

install(FILES ${KELM_INCLUDE_DIR}/kelm/version.h ${KELM_INCLUDE_DIR}/kelm/kelm.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kelm)

# kelm_api_reference: the API reference generated from the public headers'
# comments with Doxygen, into build/<preset>/api-reference/html. Not built
# by default; an undocumented public declaration fails it (the list is in
# api-reference/warnings.txt). tools/api_reference.sh installs Doxygen and
# builds it.
find_program(KELM_DOXYGEN doxygen)
if(KELM_DOXYGEN)
  file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/api-reference)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/Doxyfile.in ${PROJECT_BINARY_DIR}/Doxyfile @ONLY)
  add_custom_target(kelm_api_reference
    COMMAND ${KELM_DOXYGEN} ${PROJECT_BINARY_DIR}/Doxyfile
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
    COMMENT "API reference: ${PROJECT_BINARY_DIR}/api-reference/html/index.html"
    VERBATIM)
else()
  add_custom_target(kelm_api_reference
    COMMAND ${CMAKE_COMMAND} -E echo "kelm_api_reference needs Doxygen: tools/api_reference.sh installs it"
    COMMAND ${CMAKE_COMMAND} -E false
    VERBATIM)
endif()

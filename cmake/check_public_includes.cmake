# cmake -DINCLUDE_DIR=<build>/include -P check_public_includes.cmake
# Fails when a public header includes, in quotes, anything but another public
# header by its installed path (kelm/<folder>/<header>): such a header would
# not compile in an application.
file(GLOB_RECURSE headers RELATIVE ${INCLUDE_DIR} ${INCLUDE_DIR}/kelm/*)
set(faults)
foreach(header IN LISTS headers)
  file(STRINGS ${INCLUDE_DIR}/${header} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" included "${line}")
    if(NOT included MATCHES "^kelm/" OR NOT EXISTS ${INCLUDE_DIR}/${included})
      list(APPEND faults "${header} includes \"${included}\", which is not a public header")
    endif()
  endforeach()
endforeach()
list(LENGTH headers count)
include(${CMAKE_CURRENT_LIST_DIR}/check_report.cmake)
check_report("${faults}" "${count} public headers include only public headers")

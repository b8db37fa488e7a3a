# cmake -DINCLUDE_DIR=<build>/include -P check_installed_headers.cmake
# The headers an installation gets (the build tree's include folder holds the
# same files) are the library's API only. Fails when one says in a comment
# that it is internal, or declares a vendor library's export (an extern "C"
# declaration, or one marked KELM_VENDOR_API / KELM_VENDOR_BEGIN): a host
# program that includes the vendor's own header would meet it twice.
file(GLOB_RECURSE headers RELATIVE ${INCLUDE_DIR} ${INCLUDE_DIR}/kelm/*)
set(faults)
foreach(header IN LISTS headers)
  file(STRINGS ${INCLUDE_DIR}/${header} comments REGEX "^[ \t]*//")
  foreach(line IN LISTS comments)
    if(line MATCHES "[Ii]nternal (to|header|detail)")
      list(APPEND faults "${header} says it is internal: ${line}")
      break()
    endif()
  endforeach()
  # Code lines only: the macros' own definitions and comments do not count.
  file(STRINGS ${INCLUDE_DIR}/${header} code REGEX "extern[ \t]+\"C\"|KELM_VENDOR_(API|BEGIN)")
  foreach(line IN LISTS code)
    if(NOT line MATCHES "^[ \t]*(#|//)")
      list(APPEND faults "${header} declares a vendor export: ${line}")
      break()
    endif()
  endforeach()
endforeach()
list(LENGTH headers count)
include(${CMAKE_CURRENT_LIST_DIR}/check_report.cmake)
check_report("${faults}" "${count} installed headers: none internal, no vendor export")

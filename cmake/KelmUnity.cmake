# Unity builds (-DCMAKE_UNITY_BUILD=ON; the CI presets set it): each target
# compiles its sources in batches of eight, one translation unit per batch,
# so the standard and GoogleTest headers that every file includes are parsed
# once per batch instead of once per file, and their templates instantiated
# once: a test program's batch compiles in a third of the time of its files
# one by one. A file whose file-local names (anonymous namespace, static, constexpr)
# clash with another's cannot join a batch: it is listed here, by its path
# from the source root, and compiled on its own. A new clash shows as a
# "redefinition" error in a Unity/unity_<n>_cxx.cxx file: rename the name
# or add the file here.
set(KELM_UNITY_ALONE
)

# Not the library: its files include little beyond their own headers, and a
# batch of eight took as long as its files one by one (clang, ASan), while
# its many file-local helpers would clash as batches shift with new files.
set_target_properties(kelm_objects kelm_platform PROPERTIES UNITY_BUILD OFF)

# Source file properties belong to the folder that made the target, so the
# mark goes to every folder of the project.
function(kelm_unity_mark_alone)
  set(dirs ${PROJECT_SOURCE_DIR})
  set(pending ${PROJECT_SOURCE_DIR})
  while(pending)
    list(POP_FRONT pending dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    list(APPEND pending ${subdirs})
  endwhile()
  foreach(file IN LISTS KELM_UNITY_ALONE)
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${file})
      message(FATAL_ERROR "KELM_UNITY_ALONE names ${file}, which does not exist")
    endif()
    set_source_files_properties(${PROJECT_SOURCE_DIR}/${file} DIRECTORY ${dirs}
      PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()
kelm_unity_mark_alone()

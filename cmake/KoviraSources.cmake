# Every source file is named in a list, never found by a glob, so a build
# does not depend on what happens to lie in a folder. The price: a file that
# is added but named in no list would silently not be built.
# kovira_sources() records what a CMakeLists.txt lists; kovira_check_sources()
# runs once at the end of the configure and fails on any .cpp, .h or gui
# scenario that no list names.

# kovira_sources(VAR file...): VAR is the files as absolute paths, and they
# count as listed. Platform lists are written out whatever the platform, so
# that the check sees them in every build.
function(kovira_sources var)
  set(files)
  foreach(file ${ARGN})
    get_filename_component(file ${file} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND files ${file})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY KOVIRA_LISTED_SOURCES ${files})
  set(${var} ${files} PARENT_SCOPE)
endfunction()

# The folders whose CMakeLists.txt this configure has read.
function(_kovira_read_folders dir out)
  set(folders ${dir})
  get_directory_property(subdirs DIRECTORY ${dir} SUBDIRECTORIES)
  foreach(sub ${subdirs})
    _kovira_read_folders(${sub} more)
    list(APPEND folders ${more})
  endforeach()
  set(${out} ${folders} PARENT_SCOPE)
endfunction()

# A file is checked by the configure that reads the CMakeLists.txt nearest
# above it: tests/win32 by the Windows build, tests/posix by the native one.
# A file under a folder without one (a new tests/foo/) falls to the folder
# above, so it is checked too.
function(kovira_check_sources)
  _kovira_read_folders(${CMAKE_SOURCE_DIR} read)
  get_property(listed GLOBAL PROPERTY KOVIRA_LISTED_SOURCES)
  # CONFIGURE_DEPENDS: a build after a file was added configures again and
  # stops here, not only the next configure.
  file(GLOB_RECURSE candidates CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/src/*.cpp ${CMAKE_SOURCE_DIR}/src/*.h
    ${CMAKE_SOURCE_DIR}/tests/*.cpp ${CMAKE_SOURCE_DIR}/tests/*.h
    ${CMAKE_SOURCE_DIR}/bench/*.cpp ${CMAKE_SOURCE_DIR}/bench/*.h
    ${CMAKE_SOURCE_DIR}/tools/*.cpp ${CMAKE_SOURCE_DIR}/tools/*.h
    ${CMAKE_SOURCE_DIR}/tests/gui/scenarios/*.sh)
  set(missing)
  foreach(file ${candidates})
    if(file IN_LIST listed)
      continue()
    endif()
    get_filename_component(dir ${file} DIRECTORY)
    while(NOT EXISTS ${dir}/CMakeLists.txt)
      get_filename_component(dir ${dir} DIRECTORY)
    endwhile()
    if(dir IN_LIST read)
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${file})
      list(APPEND missing ${rel})
    endif()
  endforeach()
  if(missing)
    list(JOIN missing "\n  " text)
    message(FATAL_ERROR "These files are in no list of a CMakeLists.txt, so they would not be built or run:\n  ${text}\n"
      "Name each in the kovira_sources() list of its target (a gui scenario in tests/gui/CMakeLists.txt).")
  endif()
endfunction()

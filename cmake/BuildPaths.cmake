# The build's own paths (the source tree, the sample database, the program) reach only the files
# that name them, directly or through a header of the tree. A definition on every file would make
# each checkout's compile lines differ, and the compiler cache could share no object between two
# clones of the same sources.

# The names, and their values as the build's programs see them (DRAVIK_BUILD_PATH_PREFIX: a Windows
# build made on Linux runs under Wine, which shows the build machine's root as drive Z:).
set(DRAVIK_BUILD_PATH_NAMES DRAVIK_SOURCE_DIR DRAVIK_SAMPLE_DATABASE DRAVIK_BINARY)
set(DRAVIK_BUILD_PATH_DRAVIK_SOURCE_DIR "${DRAVIK_BUILD_PATH_PREFIX}${PROJECT_SOURCE_DIR}")
set(DRAVIK_BUILD_PATH_DRAVIK_SAMPLE_DATABASE "${DRAVIK_BUILD_PATH_PREFIX}${PROJECT_BINARY_DIR}/VuzUvazuzuvar.db")
set(DRAVIK_BUILD_PATH_DRAVIK_BINARY "${DRAVIK_BUILD_PATH_PREFIX}$<TARGET_FILE:dravik>")

# A program run from its build folder finds the source tree's data through a note beside it (never
# installed, so a packaged program holds no folder of the build machine).
function(dravik_source_folder_note target)
  file(GENERATE OUTPUT $<TARGET_FILE_DIR:${target}>/dravik-source-folder.txt
       CONTENT "${DRAVIK_BUILD_PATH_PREFIX}${PROJECT_SOURCE_DIR}\n")
endfunction()

# The names a file uses itself, by its text.
function(_dravik_names_in path out)
  file(READ "${path}" text)
  set(found)
  foreach(name ${DRAVIK_BUILD_PATH_NAMES})
    string(FIND "${text}" "${name}" at)
    if(at GREATER -1)
      list(APPEND found ${name})
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# The local headers a file includes, by file name.
function(_dravik_includes_of path out)
  file(STRINGS "${path}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  set(names)
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
    get_filename_component(header "${header}" NAME)
    list(APPEND names ${header})
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# For every header of the tree: the names it uses itself or through the headers it includes.
  file(GLOB_RECURSE _dravik_headers
    ${PROJECT_SOURCE_DIR}/src/*.h ${PROJECT_SOURCE_DIR}/tests/*.h ${PROJECT_SOURCE_DIR}/bench/*.h
    ${PROJECT_SOURCE_DIR}/fuzz/*.h ${PROJECT_SOURCE_DIR}/sim/*.h)
  set(_dravik_header_files)
  foreach(h ${_dravik_headers})
    get_filename_component(base "${h}" NAME)
    _dravik_names_in("${h}" names)
    _dravik_includes_of("${h}" includes)
    set(_dravik_uses_${base} "${names}")
    set(_dravik_incl_${base} "${includes}")
    list(APPEND _dravik_header_files ${base})
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${h}")
  endforeach()
  # Until nothing changes: a header that includes a user of a name uses it too.
  set(changed TRUE)
  while(changed)
    set(changed FALSE)
    foreach(base ${_dravik_header_files})
      foreach(inc ${_dravik_incl_${base}})
        foreach(name ${_dravik_uses_${inc}})
          if(NOT name IN_LIST _dravik_uses_${base})
            list(APPEND _dravik_uses_${base} ${name})
            set(changed TRUE)
          endif()
        endforeach()
      endforeach()
    endforeach()
  endwhile()
  foreach(base ${_dravik_header_files})
    set(DRAVIK_HEADER_USES_${base} "${_dravik_uses_${base}}")
  endforeach()

# Gives each C++ file of target the path definitions it uses, and only those.
function(dravik_build_paths target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  foreach(source ${sources})
    get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${dir}")
    if(NOT path MATCHES "\\.(cpp|c)$" OR NOT EXISTS "${path}")
      continue()
    endif()
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${path}")
    _dravik_names_in("${path}" names)
    _dravik_includes_of("${path}" includes)
    foreach(inc ${includes})
      list(APPEND names ${DRAVIK_HEADER_USES_${inc}})
    endforeach()
    list(REMOVE_DUPLICATES names)
    set(definitions)
    foreach(name ${names})
      list(APPEND definitions "${name}=\"${DRAVIK_BUILD_PATH_${name}}\"")
    endforeach()
    if(definitions)
      set_property(SOURCE "${path}" TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_DEFINITIONS ${definitions})
    endif()
  endforeach()
endfunction()

# Every target of the build, in every folder: called once, after all of them are defined.
function(dravik_build_paths_everywhere dir)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY)$")
      dravik_build_paths(${target})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    dravik_build_paths_everywhere("${sub}")
  endforeach()
endfunction()

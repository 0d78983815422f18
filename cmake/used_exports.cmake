# velmora_used_exports(<library>): the shared library <library> exports only the symbols that the
# objects of its users name, where a user is every target of the project that links it, directly
# or through other libraries (programs, plugins, tests, their support libraries, benchmarks).
# The list is derived at build time by cmake/used_exports.py from the objects themselves and
# handed to the linker as a version script, so it never goes stale; a new user is picked up at
# the next configure. The library's link then waits for its users' objects (not their links).
# Needs a single-configuration Ninja build, where one target's link may depend on another
# target's objects without a target-level dependency (which would be a cycle).
function(velmora_used_exports library)
  set(_map ${CMAKE_CURRENT_BINARY_DIR}/${library}.exports)
  set_property(TARGET ${library} APPEND PROPERTY LINK_DEPENDS ${_map})
  target_link_options(${library} PRIVATE "LINKER:--version-script=${_map}")
  # Users may be added after this directory: the list is made once the whole project is read.
  cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]]
    CALL _velmora_used_exports_rule [[${library}]] [[${_map}]])")
endfunction()

# Targets (not imported) that <target> links, directly or through what those link.
function(_velmora_linked_closure target out)
  set(_seen "")
  get_target_property(_queue ${target} LINK_LIBRARIES)
  while(_queue)
    list(POP_FRONT _queue _l)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _l "${_l}")
    if(NOT TARGET "${_l}")
      continue()
    endif()
    get_target_property(_aliased ${_l} ALIASED_TARGET)
    if(_aliased)
      set(_l ${_aliased})
    endif()
    get_target_property(_imported ${_l} IMPORTED)
    if(NOT _imported AND NOT _l IN_LIST _seen)
      list(APPEND _seen ${_l})
      get_target_property(_more ${_l} INTERFACE_LINK_LIBRARIES)
      if(_more)
        list(APPEND _queue ${_more})
      endif()
    endif()
  endwhile()
  set(${out} ${_seen} PARENT_SCOPE)
endfunction()

function(_velmora_targets_below dir out)
  get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(_subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(_sub IN LISTS _subdirs)
    _velmora_targets_below(${_sub} _more)
    list(APPEND _targets ${_more})
  endforeach()
  set(${out} ${_targets} PARENT_SCOPE)
endfunction()

function(_velmora_used_exports_rule library map)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  # The interpreter itself rather than a version manager's shim, which takes a second to start;
  # -S: the script needs nothing beyond the standard library.
  execute_process(COMMAND ${Python3_EXECUTABLE} -c "import sys; print(sys.executable)"
    OUTPUT_VARIABLE _python OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _failed)
  if(_failed OR NOT EXISTS "${_python}")
    set(_python ${Python3_EXECUTABLE})
  endif()
  # The library's objects: its own and those of the object libraries linked into it.
  set(_library_objects "$<TARGET_OBJECTS:${library}>")
  get_target_property(_links ${library} LINK_LIBRARIES)
  foreach(_l IN LISTS _links)
    if(TARGET "${_l}")
      get_target_property(_type ${_l} TYPE)
      if(_type STREQUAL "OBJECT_LIBRARY")
        list(APPEND _library_objects "$<TARGET_OBJECTS:${_l}>")
      endif()
    endif()
  endforeach()

  set(_user_objects "")
  set(_users "")
  _velmora_targets_below(${PROJECT_SOURCE_DIR} _targets)
  foreach(_t IN LISTS _targets)
    get_target_property(_type ${_t} TYPE)
    if(_t STREQUAL library OR NOT _type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY|STATIC_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    _velmora_linked_closure(${_t} _linked)
    if(library IN_LIST _linked)
      list(APPEND _users ${_t})
      list(APPEND _user_objects "$<TARGET_OBJECTS:${_t}>")
      # moc reads headers only: it need not wait for the libraries the target links, here the
      # library whose link waits for this target's objects.
      set_property(TARGET ${_t} PROPERTY AUTOGEN_ORIGIN_DEPENDS OFF)
    endif()
  endforeach()
  list(LENGTH _users _count)
  message(STATUS "${library} exports what its ${_count} users name")

  file(GENERATE OUTPUT ${map}.library CONTENT "$<JOIN:${_library_objects},\n>\n")
  file(GENERATE OUTPUT ${map}.users CONTENT "$<JOIN:${_user_objects},\n>\n")
  set(_script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/used_exports.py)
  add_custom_command(OUTPUT ${map}
    COMMAND ${_python} -S ${_script} ${map} ${map}.library ${map}.users
    DEPENDS ${_script} ${map}.library ${map}.users ${_library_objects} ${_user_objects}
    COMMENT "Listing the symbols of ${library} that its users name"
    VERBATIM)
  add_custom_target(${library}_used_exports DEPENDS ${map})
endfunction()

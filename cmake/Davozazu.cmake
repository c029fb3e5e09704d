# davozazu_add_test(NAME <name> SOURCES <files...> LIBS <libs...> [LABELS <labels...>] [COST <seconds>])
# One GoogleTest program per subsystem; its main() comes from
# davozazu_test_main (QApplication on the offscreen platform). The folders
# it needs are baked in, so it runs by hand from build/bin as under ctest.
# COST is about how many seconds it runs: ctest -j starts the costliest
# first, also in a fresh build folder that has no timings of its own yet,
# so that no long program starts last. (Programs added with add_test set it
# the same way.)
function(davozazu_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT;COST" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE davozazu_test_main ${T_LIBS})
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  if(NOT T_COST)
    set(T_COST 0)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}" COST ${T_COST})
endfunction()

# davozazu_add_library(<name> ENGINE|WINDOWS <sources...>): a static library
# of a subsystem folder. ENGINE libraries hold protocol, parsing, file formats
# and drawing into images and must not link Qt Widgets (checked at the end of
# the configuration by davozazu_check_engine_libraries); WINDOWS libraries
# hold windows and controls.
function(davozazu_add_library name kind)
  if(NOT kind MATCHES "^(ENGINE|WINDOWS)$")
    message(FATAL_ERROR "davozazu_add_library(${name}): kind must be ENGINE or WINDOWS, not '${kind}'")
  endif()
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  # A library compiles as one unit: Qt's headers are read once per library
  # instead of once per file, which halves a first build on two cores.
  # Tools that read the compile commands file by file (clang-tidy) want it off.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${DAVOZAZU_UNITY_BUILD})
  set_property(GLOBAL APPEND PROPERTY DAVOZAZU_LIBRARIES ${name})
  if(kind STREQUAL "ENGINE")
    set_property(GLOBAL APPEND PROPERTY DAVOZAZU_ENGINE_LIBRARIES ${name})
  endif()
endfunction()

# Everything a target links, directly or through the libraries it links.
function(_davozazu_link_closure target out)
  set(seen ${${out}})
  foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
    get_target_property(libs ${target} ${property})
    if(NOT libs)
      continue()
    endif()
    foreach(lib ${libs})
      if(lib IN_LIST seen)
        continue()
      endif()
      list(APPEND seen ${lib})
      if(TARGET ${lib})
        get_target_property(aliased ${lib} ALIASED_TARGET)
        if(aliased)
          list(APPEND seen ${aliased})
          _davozazu_link_closure(${aliased} seen)
        else()
          _davozazu_link_closure(${lib} seen)
        endif()
      endif()
    endforeach()
  endforeach()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(davozazu_check_engine_libraries)
  get_property(engines GLOBAL PROPERTY DAVOZAZU_ENGINE_LIBRARIES)
  foreach(engine ${engines})
    set(closure "")
    _davozazu_link_closure(${engine} closure)
    if("Qt6::Widgets" IN_LIST closure OR "Qt::Widgets" IN_LIST closure)
      message(FATAL_ERROR "${engine} is an engine library and must not link Qt Widgets")
    endif()
  endforeach()
endfunction()

# davozazu_add_test(NAME <name> SOURCES <files...> LIBS <libs...> [LABELS <labels...>])
# One GoogleTest program per subsystem; its main() comes from
# davozazu_test_main (QApplication on the offscreen platform).
function(davozazu_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE davozazu_test_main ${T_LIBS})
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}"
    ENVIRONMENT "DAVOZAZU_SOURCE_DIR=${CMAKE_SOURCE_DIR};DAVOZAZU_BIN_DIR=${CMAKE_BINARY_DIR}/bin")
endfunction()

# davozazu_add_library(<name> <sources...>): the static library of one
# subsystem folder, remembered for the benchmarks.
function(davozazu_add_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  set_property(GLOBAL APPEND PROPERTY DAVOZAZU_LIBRARIES ${name})
endfunction()

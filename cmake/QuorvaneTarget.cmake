# Shared build settings for every target of the project.

function(quorvane_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# quorvane_library(NAME <name> [SOURCES ...] [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# A static library; users include its headers by folder: #include "Name/Header.h".
function(quorvane_library)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${ARG_NAME} STATIC ${ARG_SOURCES})
  target_include_directories(${ARG_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${ARG_NAME} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  quorvane_warnings(${ARG_NAME})
endfunction()

# quorvane_add_test(NAME <name> SOURCES ... LIBS ... [LABELS ...] [TIMEOUT s])
# One Qt Test executable per test file, run by CTest on the offscreen platform.
function(quorvane_add_test)
  cmake_parse_arguments(ARG "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  # While several people add tests at once a listed file may not exist yet; say so loudly.
  foreach(src ${ARG_SOURCES})
    if(NOT IS_ABSOLUTE ${src} AND NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${src})
      message(WARNING "Test ${ARG_NAME} left out: ${src} does not exist")
      return()
    endif()
  endforeach()
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE Qt6::Test ${ARG_LIBS})
  quorvane_warnings(${ARG_NAME})
  add_test(NAME ${ARG_NAME} COMMAND ${ARG_NAME})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set_tests_properties(${ARG_NAME} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_LOGGING_TO_CONSOLE=1;ASAN_OPTIONS=detect_leaks=0"
    TIMEOUT ${ARG_TIMEOUT}
    LABELS "${ARG_LABELS}")
endfunction()

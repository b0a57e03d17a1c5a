# Shared build settings for every target of the project.

option(QUORVANE_WERROR "Treat compiler warnings as errors" OFF)

function(quorvane_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(QUORVANE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# quorvane_expose_headers(<target> <folder>)
# Users include a library's headers as "<target>/Header.h". The library exposes a folder of the build
# tree that holds only a link named <target> to its source folder, so a target sees the headers of what
# it links and of nothing else.
function(quorvane_expose_headers target folder)
  set(dir ${PROJECT_BINARY_DIR}/include/${target})
  file(MAKE_DIRECTORY ${dir})
  file(CREATE_LINK ${folder} ${dir}/${target} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${dir})
endfunction()

# quorvane_library(NAME <name> [SOURCES ...] [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# A static library; users include its headers by folder: #include "Name/Header.h".
function(quorvane_library)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${ARG_NAME} STATIC ${ARG_SOURCES})
  quorvane_expose_headers(${ARG_NAME} ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${ARG_NAME} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  quorvane_warnings(${ARG_NAME})
endfunction()

# quorvane_add_test(NAME <name> SOURCES ... LIBS ... [LABELS ...] [TIMEOUT s])
# One Qt Test executable per test file, run by CTest on the offscreen platform.
function(quorvane_add_test)
  cmake_parse_arguments(ARG "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  foreach(src ${ARG_SOURCES})
    if(NOT IS_ABSOLUTE ${src} AND NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${src})
      message(FATAL_ERROR "Test ${ARG_NAME}: ${src} does not exist")
    endif()
  endforeach()
  if(NOT ARG_LABELS)
    message(FATAL_ERROR "Test ${ARG_NAME} has no LABELS (unit, gui, serial, integration, ...)")
  endif()
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE Qt6::Test ${ARG_LIBS})
  # For the shared test helpers: #include "TestTools.h".
  target_include_directories(${ARG_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  quorvane_warnings(${ARG_NAME})
  add_test(NAME ${ARG_NAME} COMMAND ${ARG_NAME})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  # Leaks are checked; only process-lifetime allocations of Qt and fontconfig are suppressed.
  set(sanitizer_env "ASAN_OPTIONS=detect_leaks=1"
      "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0")
  # Recording journals of windows built by tests stay out of the user's data folder.
  set(data_env "XDG_DATA_HOME=${PROJECT_BINARY_DIR}/test-data-home")
  set_tests_properties(${ARG_NAME} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_LOGGING_TO_CONSOLE=1;${sanitizer_env};${data_env}"
    TIMEOUT ${ARG_TIMEOUT}
    LABELS "${ARG_LABELS}")
endfunction()

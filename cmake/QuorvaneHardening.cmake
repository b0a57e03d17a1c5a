# Debian's hardening for the optimised build types: the flags dpkg-buildflags gives with every
# hardening feature on (fortified functions, strong stack protector, format checks, full RELRO
# with immediate binding). The compiler builds position-independent executables by default.
#
# Debug builds go without: _FORTIFY_SOURCE needs optimisation and warns (an error with -Werror)
# at -O0. The sanitizer and fuzz builds go without too: ASan intercepts the very functions that
# fortification replaces, and the two together report false overflows.

set(QUORVANE_HARDENED_CONFIGS Release RelWithDebInfo MinSizeRel)

# Known good values for Debian 12, used when dpkg-buildflags is not there.
set(hardening_compile -D_FORTIFY_SOURCE=2 -fstack-protector-strong -Wformat -Werror=format-security)
set(hardening_link -Wl,-z,relro -Wl,-z,now)

find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(DPKG_BUILDFLAGS)
  set(flags "")
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${DPKG_BUILDFLAGS} --get ${kind}
      OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed (${result})")
    endif()
    separate_arguments(value UNIX_COMMAND "${value}")
    set(${kind} ${value})
  endforeach()
  # The build type chooses optimisation and debug information; the project maps source paths
  # itself. Everything else is hardening and is kept.
  set(hardening_compile "")
  foreach(flag IN LISTS CPPFLAGS CXXFLAGS)
    if(NOT flag MATCHES "^-(g|O[0-9sgz]?|ffile-prefix-map=.*|fdebug-prefix-map=.*)$")
      list(APPEND hardening_compile ${flag})
    endif()
  endforeach()
  set(hardening_link ${LDFLAGS})
endif()
list(REMOVE_DUPLICATES hardening_compile)

foreach(required -D_FORTIFY_SOURCE=2 -fstack-protector-strong)
  if(NOT required IN_LIST hardening_compile)
    message(FATAL_ERROR "Hardening: ${required} is missing from the build flags (${hardening_compile})")
  endif()
endforeach()
foreach(required -Wl,-z,relro -Wl,-z,now)
  if(NOT required IN_LIST hardening_link)
    message(FATAL_ERROR "Hardening: ${required} is missing from the link flags (${hardening_link})")
  endif()
endforeach()

string(REPLACE ";" "," configs "${QUORVANE_HARDENED_CONFIGS}")
set(optimised "$<CONFIG:${configs}>")
# 1 where the build is hardened, for the package test.
set(QUORVANE_HARDENED "$<BOOL:${optimised}>")
foreach(flag IN LISTS hardening_compile)
  string(REPLACE "," "$<COMMA>" flag "${flag}")
  add_compile_options("$<${optimised}:${flag}>")
endforeach()
foreach(flag IN LISTS hardening_link)
  string(REPLACE "," "$<COMMA>" flag "${flag}")
  add_link_options("$<${optimised}:${flag}>")
endforeach()
string(REPLACE ";" " " shown "${hardening_compile};${hardening_link}")
message(STATUS "Hardening for ${QUORVANE_HARDENED_CONFIGS}: ${shown}")

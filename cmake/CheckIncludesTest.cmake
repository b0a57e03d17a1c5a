# Runs CheckIncludes.cmake on small trees written under WORK_DIR and checks its verdicts
# (cmake -DWORK_DIR=... -P CheckIncludesTest.cmake).
cmake_minimum_required(VERSION 3.20)

set(check "${CMAKE_CURRENT_LIST_DIR}/CheckIncludes.cmake")
set(failures "")

# Writes each "path:line;line" entry under a fresh tree named `name`.
function(write_tree name)
  set(root "${WORK_DIR}/${name}")
  file(REMOVE_RECURSE "${root}")
  foreach(entry ${ARGN})
    string(REPLACE "|" ";" parts "${entry}")
    list(POP_FRONT parts path)
    string(REPLACE "^" "\"" parts "${parts}")
    list(JOIN parts "\n" text)
    file(WRITE "${root}/${path}" "${text}\n")
  endforeach()
endfunction()

# Expects the check of tree `name` to pass (expected empty) or to fail naming `expected`.
function(expect name expected)
  execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${WORK_DIR}/${name} -P "${check}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX REPLACE "[ \t\r\n]+" " " said "${out}${err}")
  if(expected STREQUAL "")
    if(NOT result EQUAL 0)
      set(failures "${failures}\n${name}: expected to pass, said: ${said}" PARENT_SCOPE)
    endif()
  elseif(result EQUAL 0)
    set(failures "${failures}\n${name}: expected to fail with '${expected}', passed" PARENT_SCOPE)
  else()
    string(FIND "${said}" "${expected}" at)
    if(at EQUAL -1)
      set(failures "${failures}\n${name}: expected '${expected}', said: ${said}" PARENT_SCOPE)
    endif()
  endif()
endfunction()

# A class's source including its own header, and includes of files outside the tree, are no cycle.
write_tree(clean
  "models/Stage.h|#pragma once|#include ^util/Clock.h^|#include ^QObject^"
  "models/Stage.cpp|#include ^models/Stage.h^|#include ^PlotKit/Curve.h^"
  "util/Clock.h|#pragma once"
  "presenters/Control.cpp|#include ^presenters/Control.h^|#include ^models/Stage.h^"
  "presenters/Control.h|#pragma once")
expect(clean "")

# Two classes whose sources include each other's header: no file includes itself, the classes do.
write_tree(source_cycle
  "Window.h|#pragma once"
  "Window.cpp|#include ^Window.h^|#include ^Start.h^"
  "Start.h|#pragma once"
  "Start.cpp|#include ^Start.h^|#include ^Window.h^")
expect(source_cycle "include cycle: Start -> Window -> Start")

# A longer cycle through a sibling folder, by a path relative to the including file, with a class
# that only leads into it.
write_tree(long_cycle
  "models/A.h|#include ^models/B.h^"
  "models/B.h|#pragma once"
  "models/B.cpp|#include ^C.h^"
  "models/C.h|#include ^sub/D.h^"
  "models/sub/D.h|#include ^../A.h^"
  "models/E.h|#include ^models/A.h^")
expect(long_cycle "include cycle: models/A -> models/B -> models/C -> models/sub/D -> models/A")

# One presenter including another's header, with no cycle.
write_tree(presenter_include
  "presenters/Journal.cpp|#include ^presenters/Journal.h^|#include ^presenters/Control.h^"
  "presenters/Journal.h|#pragma once"
  "presenters/Control.h|#pragma once")
expect(presenter_include "presenters/Journal.cpp includes presenters/Control.h")

if(failures)
  message(FATAL_ERROR "CheckIncludes verdicts:${failures}")
endif()
message(STATUS "CheckIncludes verdicts as expected")

# Compiles each catalogue of translations/ into a .qm beside the program, where install_translation()
# looks for it, and installs them to share/quorvane/translations, where it looks too.
find_program(QUORVANE_LRELEASE NAMES lrelease lrelease-qt6 HINTS /usr/lib/qt6/bin /usr/lib/qt6/libexec
  REQUIRED)
# For the check that the committed catalogue is current (scripts/translations.sh --check).
find_program(QUORVANE_LUPDATE NAMES lupdate lupdate-qt6 HINTS /usr/lib/qt6/bin /usr/lib/qt6/libexec
  REQUIRED)

# quorvane_compile_translation(<ts file> <qm file> <list variable to append the qm to>)
function(quorvane_compile_translation ts qm out_list)
  add_custom_command(OUTPUT ${qm}
    COMMAND ${QUORVANE_LRELEASE} -silent ${ts} -qm ${qm}
    DEPENDS ${ts}
    VERBATIM)
  set(${out_list} ${${out_list}} ${qm} PARENT_SCOPE)
endfunction()

# Every delivered language, named here so that a missing catalogue stops the build.
set(QUORVANE_TS_FILES ${PROJECT_SOURCE_DIR}/translations/quorvane_en.ts)
set(QUORVANE_QM_FILES)
foreach(ts ${QUORVANE_TS_FILES})
  get_filename_component(stem ${ts} NAME_WE)
  quorvane_compile_translation(${ts} ${CMAKE_BINARY_DIR}/translations/${stem}.qm QUORVANE_QM_FILES)
endforeach()
add_custom_target(quorvane_translations ALL DEPENDS ${QUORVANE_QM_FILES})
install(FILES ${QUORVANE_QM_FILES} DESTINATION share/quorvane/translations)

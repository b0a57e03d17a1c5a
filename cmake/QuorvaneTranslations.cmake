# Compiles every translations/quorvane_<lang>.ts into a .qm beside the program, where
# install_translation() looks for it, and installs them to share/quorvane/translations, where it
# looks too.
find_program(QUORVANE_LRELEASE NAMES lrelease lrelease-qt6 HINTS /usr/lib/qt6/bin /usr/lib/qt6/libexec)

# quorvane_compile_translation(<ts file> <qm file> <list variable to append the qm to>)
function(quorvane_compile_translation ts qm out_list)
  add_custom_command(OUTPUT ${qm}
    COMMAND ${QUORVANE_LRELEASE} -silent ${ts} -qm ${qm}
    DEPENDS ${ts}
    VERBATIM)
  set(${out_list} ${${out_list}} ${qm} PARENT_SCOPE)
endfunction()

file(GLOB QUORVANE_TS_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/translations/quorvane_*.ts)
if(QUORVANE_LRELEASE AND QUORVANE_TS_FILES)
  set(QUORVANE_QM_FILES)
  foreach(ts ${QUORVANE_TS_FILES})
    get_filename_component(stem ${ts} NAME_WE)
    quorvane_compile_translation(${ts} ${CMAKE_BINARY_DIR}/translations/${stem}.qm QUORVANE_QM_FILES)
  endforeach()
  add_custom_target(quorvane_translations ALL DEPENDS ${QUORVANE_QM_FILES})
  install(FILES ${QUORVANE_QM_FILES} DESTINATION share/quorvane/translations)
elseif(NOT QUORVANE_LRELEASE)
  message(STATUS "lrelease not found: translations are not compiled (Debian: qt6-l10n-tools)")
endif()

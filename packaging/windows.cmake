# The Windows package: `cpack -G ZIP` in a build directory gives
# merol-<version>-windows-x86_64.zip, one folder holding merol.exe (static:
# no DLL beside it), the README, the licence and the manual as text, since
# Windows has no man. Nothing of the test build.
install(TARGETS merol RUNTIME DESTINATION .)
install(FILES README.md DESTINATION .)
install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)

# The manual formatted as man shows it, without the terminal's bold and
# underlining and without hyphenation, in UTF-8 as Notepad reads it.
find_program(MEROL_GROFF groff)
if(MEROL_GROFF)
  set(manual_text ${CMAKE_CURRENT_BINARY_DIR}/merol.txt)
  add_custom_command(OUTPUT ${manual_text}
                     COMMAND sh -c "\"$1\" -man -Tutf8 -rHY=0 -Wbreak -P-c -P-b -P-o -P-u \"$2\" >\"$3\"" sh ${MEROL_GROFF}
                             ${PROJECT_SOURCE_DIR}/docs/merol.1 ${manual_text}
                     DEPENDS ${PROJECT_SOURCE_DIR}/docs/merol.1
                     COMMENT "Formatting the manual as text"
                     VERBATIM)
  add_custom_target(merol_manual_text ALL DEPENDS ${manual_text})
  install(FILES ${manual_text} DESTINATION .)
else()
  message(WARNING "groff not found (groff-base): the Windows package is made without the manual")
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME merol)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_SYSTEM_NAME windows-${CMAKE_SYSTEM_PROCESSOR})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "set the system clock from a FidoNet mailer log")
set(CPACK_STRIP_FILES ON)
include(CPack)

# The Windows package: `cpack -G ZIP` in a build directory gives
# merol-<version>-windows-x86_64.zip, one folder holding merol.exe (static:
# no DLL beside it), the README, the licence, the manual as text, since
# Windows has no man, and the batch examples. Nothing of the test build.
# The texts have CR LF line ends, as Windows' own programs want them.
install(TARGETS merol RUNTIME DESTINATION .)
set(MEROL_CRLF ${CMAKE_CURRENT_LIST_DIR}/crlf.cmake)
set(crlf_texts "")
foreach(text README.md LICENSE examples/after-session.bat examples/merol-task.bat)
  set(converted ${CMAKE_CURRENT_BINARY_DIR}/crlf/${text})
  add_custom_command(OUTPUT ${converted}
                     COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/${text} -DOUT=${converted} -P ${MEROL_CRLF}
                     DEPENDS ${PROJECT_SOURCE_DIR}/${text} ${MEROL_CRLF}
                     VERBATIM)
  list(APPEND crlf_texts ${converted})
endforeach()
add_custom_target(merol_crlf_texts ALL DEPENDS ${crlf_texts})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/crlf/README.md DESTINATION .)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/crlf/LICENSE DESTINATION . RENAME LICENSE.txt)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/crlf/examples/after-session.bat
              ${CMAKE_CURRENT_BINARY_DIR}/crlf/examples/merol-task.bat DESTINATION examples)

# The manual formatted as man shows it, without the terminal's bold and
# underlining and without hyphenation, in UTF-8 as Notepad reads it.
find_program(MEROL_GROFF groff)
if(MEROL_GROFF)
  set(manual_text ${CMAKE_CURRENT_BINARY_DIR}/merol.txt)
  add_custom_command(OUTPUT ${manual_text}
                     COMMAND sh -c "\"$1\" -man -Tutf8 -rHY=0 -Wbreak -P-c -P-b -P-o -P-u \"$2\" >\"$3\"" sh ${MEROL_GROFF}
                             ${PROJECT_SOURCE_DIR}/docs/merol.1 ${manual_text}
                     COMMAND ${CMAKE_COMMAND} -DIN=${manual_text} -DOUT=${manual_text} -P ${MEROL_CRLF}
                     DEPENDS ${PROJECT_SOURCE_DIR}/docs/merol.1 ${MEROL_CRLF}
                     COMMENT "Formatting the manual as text"
                     VERBATIM)
  add_custom_target(merol_manual_text ALL DEPENDS ${manual_text})
  install(FILES ${manual_text} DESTINATION .)
else()
  message(WARNING "groff not found (groff-base): the Windows package is made without the manual")
endif()

# Windows has no zone files: a TZ that names a zone (TZ=Europe/Berlin) is
# read from the zoneinfo folder beside merol.exe, which the package holds:
# this machine's zone files, links made copies, without the posix/ and
# right/ trees (the same zones again).
set(MEROL_ZONEINFO /usr/share/zoneinfo CACHE PATH "zone files the Windows package carries")
if(EXISTS ${MEROL_ZONEINFO}/UTC)
  set(zone_stage ${CMAKE_CURRENT_BINARY_DIR}/zoneinfo)
  add_custom_command(OUTPUT ${zone_stage}/UTC
                     COMMAND sh -c "rm -rf \"$2\" && mkdir \"$2\" && for entry in \"$1\"/*; do case \${entry##*/} in posix|right|localtime|posixrules) ;; *) cp -RL \"$entry\" \"$2\"/ ;; esac; done" sh ${MEROL_ZONEINFO} ${zone_stage}
                     COMMENT "Copying the zone files for the Windows package"
                     VERBATIM)
  add_custom_target(merol_zoneinfo ALL DEPENDS ${zone_stage}/UTC)
  install(DIRECTORY ${zone_stage}/ DESTINATION zoneinfo)
else()
  message(WARNING "no zone files in ${MEROL_ZONEINFO} (tzdata): the Windows package is made without them")
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME merol)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_SYSTEM_NAME windows-${CMAKE_SYSTEM_PROCESSOR})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "set the system clock from a FidoNet mailer log")
set(CPACK_STRIP_FILES ON)
include(CPack)

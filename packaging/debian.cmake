# The Debian package: `cpack -G DEB` in a build directory gives merol_<version>_<arch>.deb.
# A Release build is hardened by the project's own flags (CMakeLists.txt).
set(MEROL_DEB_MAINTAINER "Merol maintainers <merol@example.org>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME merol)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${MEROL_DEB_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "set the system clock from a FidoNet mailer log")
set(CPACK_PACKAGE_DESCRIPTION
    "Run from the script that follows a mailer's sessions, merol finds the last\n"
    "session with a remote system in the mailer log (BinkleyTerm style hextime\n"
    "exchange lines, or binkd's TIME lines), works out how far the local clock\n"
    "is off, checks the change against the limits given on the command line,\n"
    "sets the system clock and the hardware clock, and ends with an exit status\n"
    "for the calling script to test.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${MEROL_DEB_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# A cross build's package is for its target, not for the machine that built
# it (cpack would ask dpkg here).
if(CMAKE_CROSSCOMPILING)
  set(MEROL_DEB_ARCHITECTURES aarch64=arm64 armv7l=armhf x86_64=amd64 i686=i386)
  foreach(pair ${MEROL_DEB_ARCHITECTURES})
    string(REPLACE "=" ";" pair ${pair})
    list(GET pair 0 processor)
    if(CMAKE_SYSTEM_PROCESSOR STREQUAL processor)
      list(GET pair 1 CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
    endif()
  endforeach()
  if(NOT CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
    message(FATAL_ERROR "No Debian architecture known for the target processor ${CMAKE_SYSTEM_PROCESSOR}")
  endif()
endif()

# Debian wants the manual compressed, its own copyright and changelog files
# and the lintian overrides; these, the README and the examples go into the
# staged tree only, not into `cmake --install`.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian-staging.cmake)
if(CMAKE_CROSSCOMPILING)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  list(APPEND CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian-cross-depends.cmake)
  set(CPACK_MEROL_OBJDUMP ${CMAKE_OBJDUMP})
  set(CPACK_MEROL_CROSS_LIBRARY_DIRS "")
  foreach(root IN LISTS CMAKE_FIND_ROOT_PATH)
    list(APPEND CPACK_MEROL_CROSS_LIBRARY_DIRS ${root}/lib)
  endforeach()
endif()
set(CPACK_MEROL_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})
set(CPACK_MEROL_DEB_MAINTAINER ${MEROL_DEB_MAINTAINER})
set(CPACK_MEROL_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_MEROL_EXAMPLES "")
foreach(example after-session.sh binkley.log merol.cron merol.service merol.timer)
  list(APPEND CPACK_MEROL_EXAMPLES ${PROJECT_SOURCE_DIR}/examples/${example})
endforeach()

include(CPack)

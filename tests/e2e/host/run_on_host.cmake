# Included by tests/CMakeLists.txt when the e2e harness cannot be built for
# the target: builds it here (e2e/host) with this machine's compiler and
# GoogleTest, and adds its cases to this build's ctest run. The cases run the
# target's merol-sim through MEROL_E2E_EMULATOR (the cross build's emulator
# unless told otherwise; `env` runs a native merol-sim, for a check of this
# plumbing on Linux).
include(ExternalProject)
set(MEROL_E2E_EMULATOR "${CMAKE_CROSSCOMPILING_EMULATOR}" CACHE STRING
    "The command, a list, that runs the target's merol-sim for the e2e cases")
if(NOT MEROL_E2E_EMULATOR)
  message(FATAL_ERROR "MEROL_HOST_E2E needs an emulator: CMAKE_CROSSCOMPILING_EMULATOR or MEROL_E2E_EMULATOR")
endif()
if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  set(target_windows ON)
else()
  set(target_windows OFF)
endif()
string(REPLACE ";" "|" emulator "${MEROL_E2E_EMULATOR}")
set(host_dir ${CMAKE_CURRENT_BINARY_DIR}/e2e-host)
ExternalProject_Add(merol_e2e_host
  SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/e2e/host
  BINARY_DIR ${host_dir}
  LIST_SEPARATOR |
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=RelWithDebInfo
             -DMEROL_SIM_PATH=$<TARGET_FILE:merol-sim>
             -DMEROL_EMULATOR=${emulator}
             -DMEROL_TARGET_WINDOWS=${target_windows}
             -DMEROL_WERROR=${MEROL_WERROR}
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  DEPENDS merol-sim)

# At ctest time: the host build's cases, and for wine a prefix of its own
# (made once: the first start of wine is slow) with a wineserver kept alive
# between the runs, which makes each start quick.
list(GET MEROL_E2E_EMULATOR 0 emulator_program)
get_filename_component(emulator_name ${emulator_program} NAME)
set(cases_file ${CMAKE_CURRENT_BINARY_DIR}/e2e_host_cases.cmake)
# The label lets `ctest -L e2e` run these cases alone.
set(cases "include(\"${host_dir}/CTestTestfile.cmake\" OPTIONAL)
if(merol_e2e_tests_TESTS)
  set_tests_properties(\${merol_e2e_tests_TESTS} PROPERTIES LABELS e2e)
endif()
")
if(emulator_name MATCHES "^wine")
  string(APPEND cases [=[
if(DEFINED ENV{WINEPREFIX})
  set(wine_prefix "$ENV{WINEPREFIX}")
else()
  set(wine_prefix "@CMAKE_BINARY_DIR@/wine")
endif()
# The server is started first, as the programs' output would otherwise be
# held open by it; the registry reaches system.reg only when the server
# ends, so drive Z: tells that the prefix is made.
add_test(WinePrefix sh -c [[
mkdir -p "$WINEPREFIX" && wineserver -p60 </dev/null >/dev/null 2>&1
test -e "$WINEPREFIX/dosdevices/z:" || wineboot -i </dev/null >/dev/null 2>&1
test -e "$WINEPREFIX/dosdevices/z:" || { echo "wineboot made no prefix in $WINEPREFIX"; exit 1; }
]])
set_tests_properties(WinePrefix PROPERTIES FIXTURES_SETUP merol_wine
                     ENVIRONMENT "WINEPREFIX=${wine_prefix};WINEDEBUG=-all")
if(merol_e2e_tests_TESTS)
  set_tests_properties(${merol_e2e_tests_TESTS} PROPERTIES FIXTURES_REQUIRED merol_wine
                       ENVIRONMENT "WINEPREFIX=${wine_prefix};WINEDEBUG=-all")
endif()
]=])
  string(CONFIGURE "${cases}" cases @ONLY)
endif()
file(WRITE ${cases_file} "${cases}")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${cases_file})

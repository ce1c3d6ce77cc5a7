# Every fuzz harness built also without libFuzzer, on any compiler, with a
# main that replays its corpus: one test each, so that the seeds and the
# inputs that once failed are checked by every test run.
set(replay_harnesses session_scan links_scan switches last_update exchange_line adjustment remote_time zone_rules selection)
add_library(merol_replay_platform OBJECT ${MEROL_SIMULATED_MACHINE})
target_include_directories(merol_replay_platform PRIVATE ${MEROL_INCLUDE_DIRS})
target_compile_definitions(merol_replay_platform PRIVATE _GNU_SOURCE)
foreach(harness ${replay_harnesses})
  add_executable(${harness}_replay ${PROJECT_SOURCE_DIR}/fuzz/${harness}_fuzz.cpp
                 ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
  target_include_directories(${harness}_replay PRIVATE ${PROJECT_SOURCE_DIR}/fuzz ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${harness}_replay PRIVATE merol_core merol_replay_platform)
  set_target_properties(${harness}_replay PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz-replay)
  add_test(NAME FuzzCorpus.${harness} COMMAND ${harness}_replay ${PROJECT_SOURCE_DIR}/fuzz/corpus/${harness})
  list(APPEND replay_programs ${harness}_replay)
endforeach()

# The harness's reading of the DOS rules against the scan, on generated logs.
add_executable(session_scan_generated ${PROJECT_SOURCE_DIR}/fuzz/session_scan_fuzz.cpp
               ${PROJECT_SOURCE_DIR}/fuzz/session_scan_generated.cpp)
target_include_directories(session_scan_generated PRIVATE ${PROJECT_SOURCE_DIR}/fuzz ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(session_scan_generated PRIVATE merol_core merol_replay_platform)
set_target_properties(session_scan_generated PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz-replay)
add_test(NAME FuzzReference.SessionScanOnGeneratedLogs COMMAND session_scan_generated)
list(APPEND replay_programs session_scan_generated)

# As for every test program: none links a call that sets the clock.
include(${PROJECT_SOURCE_DIR}/cmake/no_real_set_clock.cmake)
foreach(target ${replay_programs})
  merol_no_real_set_clock_test(${target})
endforeach()

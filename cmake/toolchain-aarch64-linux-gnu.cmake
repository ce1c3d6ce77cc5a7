# Cross-building for arm64 Linux (a Raspberry Pi with a 64-bit system) with
# Debian's g++-aarch64-linux-gnu. The binaries link dynamically against the
# cross libraries in /usr/aarch64-linux-gnu, where qemu-user finds them too.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(MEROL_CROSS_TRIPLET aarch64-linux-gnu)
set(MEROL_CROSS_ROOT /usr/${MEROL_CROSS_TRIPLET})
set(CMAKE_C_COMPILER ${MEROL_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${MEROL_CROSS_TRIPLET}-g++)

# Libraries and headers of the target only; programs (cmake's own tools,
# nm, strip) from the host.
set(CMAKE_FIND_ROOT_PATH ${MEROL_CROSS_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# ctest, the test discovery and the end-to-end harness run the target's
# programs through the emulator; a preset or the command line may name
# another one.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L ${MEROL_CROSS_ROOT})
endif()

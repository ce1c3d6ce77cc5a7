# Cross-building for 64-bit Windows with Debian's MinGW-w64 (the posix
# thread variant: the block copy uses std::thread). Every program is linked
# statically, so merol.exe needs no DLL beside it, only Windows' own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MEROL_CROSS_TRIPLET x86_64-w64-mingw32)
set(MEROL_CROSS_ROOT /usr/${MEROL_CROSS_TRIPLET})
set(CMAKE_C_COMPILER ${MEROL_CROSS_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MEROL_CROSS_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${MEROL_CROSS_TRIPLET}-windres)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# Libraries and headers of the target only; programs (cmake's own tools,
# objdump, strip) from the host.
set(CMAKE_FIND_ROOT_PATH ${MEROL_CROSS_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# ctest, the test discovery and the end-to-end harness run the programs
# under wine; the preset gives it a prefix of the build's own
# (build-windows/wine), and a preset or the command line may name another
# emulator.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR wine)
endif()

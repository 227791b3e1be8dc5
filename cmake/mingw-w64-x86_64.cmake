# SPDX-License-Identifier: Apache-2.0
# Cross-builds for 64-bit Windows with Debian's mingw-w64 (the POSIX-threads variant, which C++
# threads need). Test programs run under wine: gtest_discover_tests and CTest go through the
# emulator.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TWINFEED_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TWINFEED_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TWINFEED_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TWINFEED_MINGW_TRIPLET}-windres)

# Libraries and headers come from the target's own prefixes only (mingw's and those on
# CMAKE_PREFIX_PATH); programs such as moc come from the build host.
set(CMAKE_FIND_ROOT_PATH /usr/${TWINFEED_MINGW_TRIPLET} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
    find_program(TWINFEED_WINE wine REQUIRED)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${TWINFEED_WINE})
endif()

# Shared by the mingw-w64 toolchain files: Debian's cross compilers for Windows, with the
# POSIX thread model (GoogleTest wants std::thread and std::mutex). Set QMW260_MINGW_TRIPLET,
# QMW260_MINGW_PROCESSOR and QMW260_WINE_NAMES before including this file.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${QMW260_MINGW_PROCESSOR})

set(CMAKE_C_COMPILER ${QMW260_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QMW260_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${QMW260_MINGW_TRIPLET}-windres)

# Libraries and headers come from the target's own tree, never from the build machine's.
set(CMAKE_FIND_ROOT_PATH /usr/${QMW260_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Everything linked in statically, so that the programs need no DLLs of the compiler at run
# time, neither on Windows nor under Wine.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test programs run under Wine when it is at hand (ctest then works as on a native build),
# through a script that keeps Wine's own faults around a program from passing for its result.
# QMW260_WINE_NAMES lists the Wine commands to look for, best first. Debian keeps its 64-bit
# loader out of PATH; where 32-bit Wine is installed, "wine" goes through the 32-bit loader
# and takes twice as long to start a 64-bit program.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(QMW260_WINE NAMES ${QMW260_WINE_NAMES} PATHS /usr/lib/wine)
  if(QMW260_WINE)
    cmake_path(SET QMW260_WINE_RUN NORMALIZE ${CMAKE_CURRENT_LIST_DIR}/../../scripts/lib/wine-run)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${QMW260_WINE_RUN} ${QMW260_WINE})
  endif()
endif()

# Shared by the mingw-w64 toolchain files: Debian's cross compilers for Windows, with the
# POSIX thread model (GoogleTest wants std::thread and std::mutex). Set QMW260_MINGW_TRIPLET
# before including this file.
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

# Test programs run under Wine when it is at hand (ctest then works as on a native build).
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(QMW260_WINE_PROGRAM NAMES wine wine64)
  if(QMW260_WINE_PROGRAM)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${QMW260_WINE_PROGRAM})
  endif()
endif()

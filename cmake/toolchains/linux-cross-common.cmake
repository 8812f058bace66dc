# Shared by the ARM Linux toolchain files: Debian's cross compilers, building against the target
# architecture's libraries that dpkg's multiarch installs beside the machine's own (Qt in
# /usr/lib/<triplet>, qt6-base-dev:arm64 or :armhf). Set QMW260_CROSS_TRIPLET,
# QMW260_CROSS_PROCESSOR, QMW260_QEMU and QMW260_DEBIAN_ARCH (the architecture of the Debian
# package, cmake/Package.cmake) before including this file.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${QMW260_CROSS_PROCESSOR})

set(CMAKE_C_COMPILER ${QMW260_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${QMW260_CROSS_TRIPLET}-g++)
# GCC notes wherever certain arguments (vector iterators, pairs of doubles) are passed whose
# passing changed in GCC 7.1 or 10.1 on ARM; all of Debian's arm64 and armhf is built by later
# compilers, so the notes concern nothing here.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
# Libraries and CMake packages are looked for in the target's multiarch folders
# (/usr/lib/<triplet>) rather than the machine's; programs found are the machine's.
set(CMAKE_LIBRARY_ARCHITECTURE ${QMW260_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# Qt's code generators (moc, uic, rcc) are programs of the machine that builds, from its own Qt.
set(QT_HOST_PATH /usr CACHE PATH "The prefix of the building machine's own Qt, for its tools")

# Test programs run under qemu's user mode emulation, so that ctest works as on a native build.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(QMW260_QEMU_PROGRAM ${QMW260_QEMU})
  if(QMW260_QEMU_PROGRAM)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${QMW260_QEMU_PROGRAM})
  endif()
endif()

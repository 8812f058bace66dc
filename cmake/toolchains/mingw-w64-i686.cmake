# Cross-builds for 32-bit Windows with Debian's mingw-w64 (g++-mingw-w64-i686), e.g.
#   cmake -S . -B build-win32 -G Ninja -DCMAKE_BUILD_TYPE=Release \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-i686.cmake
set(QMW260_MINGW_TRIPLET i686-w64-mingw32)
set(QMW260_MINGW_PROCESSOR x86)
set(QMW260_WINE_NAMES wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)

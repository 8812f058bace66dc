# Cross-builds for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64), e.g.
#   cmake -S . -B build-win64 -G Ninja -DCMAKE_BUILD_TYPE=Release \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake
set(QMW260_MINGW_TRIPLET x86_64-w64-mingw32)
set(QMW260_MINGW_PROCESSOR x86_64)
set(QMW260_WINE_NAMES wine64 wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)

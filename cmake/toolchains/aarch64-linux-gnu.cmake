# Cross-builds for 64-bit ARM Linux (Debian's arm64) with Debian's g++-aarch64-linux-gnu
# against qt6-base-dev:arm64, e.g.
#   cmake -S . -B build-arm64 -G Ninja -DCMAKE_BUILD_TYPE=Release \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake
set(QMW260_CROSS_TRIPLET aarch64-linux-gnu)
set(QMW260_CROSS_PROCESSOR aarch64)
set(QMW260_QEMU qemu-aarch64-static)
set(QMW260_DEBIAN_ARCH arm64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross-common.cmake)

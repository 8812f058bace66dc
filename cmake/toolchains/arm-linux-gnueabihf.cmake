# Cross-builds for 32-bit ARM Linux (Debian's armhf: ARMv7 and later, hard float) with Debian's
# g++-arm-linux-gnueabihf against qt6-base-dev:armhf, e.g.
#   cmake -S . -B build-armhf -G Ninja -DCMAKE_BUILD_TYPE=Release \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/arm-linux-gnueabihf.cmake
set(QMW260_CROSS_TRIPLET arm-linux-gnueabihf)
set(QMW260_CROSS_PROCESSOR arm)
set(QMW260_QEMU qemu-arm-static)
set(QMW260_DEBIAN_ARCH armhf)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross-common.cmake)

# 32-bit ARM with hardware floating point (32-bit Raspberry Pi OS): Debian's
# arm-linux-gnueabihf cross compiler; the tests run under qemu-arm.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(linkstat_cross_triple arm-linux-gnueabihf)
set(linkstat_cross_qemu qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)

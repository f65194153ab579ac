# 64-bit ARM (64-bit Raspberry Pi OS): Debian's aarch64-linux-gnu cross compiler; the tests run under qemu-aarch64.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(linkstat_cross_triple aarch64-linux-gnu)
set(linkstat_cross_qemu qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)

# IBM Z, big-endian: Debian's s390x-linux-gnu cross compiler; the tests run under qemu-s390x.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(linkstat_cross_triple s390x-linux-gnu)
set(linkstat_cross_qemu qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)

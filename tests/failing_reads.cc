// failing_reads: runs a program in which every read at an offset of 64 KiB or more (pread64)
// fails with EIO, as a failing disk would make it. The fault tests break the record pass's
// block reads with it; the loader's reads of a library's first bytes still succeed.
//
//   failing_reads PROGRAM [ARG]...
#include <errno.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

namespace {

// The two 32-bit halves of the offset argument, as the filter loads them.
constexpr std::uint32_t offset_at = offsetof(seccomp_data, args) + 3 * sizeof(std::uint64_t);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr std::uint32_t low_half = offset_at, high_half = offset_at + 4;
#else
constexpr std::uint32_t low_half = offset_at + 4, high_half = offset_at;
#endif

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: failing_reads PROGRAM [ARG]...\n", stderr);
        return 2;
    }
    constexpr std::uint32_t fail = SECCOMP_RET_ERRNO | (EIO & SECCOMP_RET_DATA);
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_pread64, 0, 5),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, high_half),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 0, 2),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, low_half),
        BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, 64 * 1024, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, fail),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
        std::perror("failing_reads: seccomp");
        return 125;
    }
    execv(argv[1], argv + 1);
    std::perror("failing_reads: exec");
    return 126;
}

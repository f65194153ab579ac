// What staging does alike on every system: commit and discard on each side's rename and
// removal, and the temporaries' names, one rule so that a leftover is easy to tell.
#include "platform/staged_files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/interrupts.h"

namespace linkstat {

namespace {

// The temporary is gone or in place: the interrupts no longer watch it.
void end_staging(staged_file& file) {
    file.temporary[0] = '\0';
    unwatch_temporary(&file);
    let_go_of_folder(file);
}

}  // namespace

bool commit_staged(staged_file& file) {
    if (!file.temporary[0]) return true;
    interrupts_held held;
    bool moved = rename_temporary(file);
    if (!moved) {
        file.error = errno;
        remove_temporary(file);
    }
    end_staging(file);
    return moved;
}

void discard_staged(staged_file& file) {
    interrupts_held held;
    if (file.temporary[0]) remove_temporary(file);
    end_staging(file);
}

int commit_in_order(staged_file* const files[], int count) {
    interrupts_held held;
    for (int i = 0; i < count; ++i) {
        if (commit_staged(*files[i])) continue;
        for (int rest = i + 1; rest < count; ++rest)
            discard_staged(*files[rest]);
        return i;
    }
    return count;
}

void clear_staged(staged_file& file) {
    file.folder = -1;
    file.temporary[0] = '\0';
    file.replaces = false;
    file.error = 0;
    file.rule = nullptr;
    file.synced = false;
    file.sync_error = 0;
    file.held = nullptr;
}

void unique_letters(char* into) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // The site's workers stage pages at once.
    static std::atomic<unsigned long long> counter{0};
    auto now = std::chrono::system_clock::now().time_since_epoch();
    unsigned long long mix =
        static_cast<unsigned long long>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() % 1000000000) ^
        (process_number() << 32) ^ (++counter * 0x9E3779B97F4A7C15ull);
    for (int i = 0; i < 6; ++i) {
        into[i] = letters[mix % (sizeof letters - 1)];
        mix /= sizeof letters - 1;
    }
    into[6] = '\0';
}

std::size_t kept_name_length(const char* own) {
    return std::min(std::strlen(own), max_kept_name);
}

char* start_temporary_name(char* into, const char* own, std::size_t kept) {
    *into++ = '.';
    std::memcpy(into, own, kept);
    into += kept;
    *into++ = '.';
    return into;
}

}  // namespace linkstat

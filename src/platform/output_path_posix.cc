// Each step opens its name with O_PATH | O_NOFOLLOW: a folder found is held by its descriptor
// and a link by its own, so the owner checked and the text read are those of one link, never of
// a second lookup of its name.
#include "platform/output_path_posix.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace linkstat {
namespace {

constexpr int max_link_hops = 40;
// The walk's folder while it stands at the root, which is never opened by itself: an emulator
// that maps absolute names into a system root of its own maps "/" too, but not "/tmp". A step
// from the root names itself whole instead.
constexpr int at_root = -2;

// The system calls of the walk.
int open_step(int folder, const char* name) {
    constexpr int flags = O_PATH | O_NOFOLLOW | O_CLOEXEC;
    if (folder != at_root) return openat(folder, name, flags);
    char path[NAME_MAX + 2] = "/";
    std::strcat(path, name);
    return open(path, flags);
}
int open_start(bool from_root) {
    return from_root ? at_root : open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
}
int open_folder(int folder) {
    return folder != at_root ? folder : open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
}
bool status_of(int fd, struct stat& status) {
    return (fd != at_root ? fstat(fd, &status) : stat("/", &status)) == 0;
}
long read_link(int link, char* into, std::size_t size) {
    return static_cast<long>(readlinkat(link, "", into, size));
}
void close_fd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// The kernel's rule: in a folder that is sticky and writable by all, only a link of the user
// who follows it or of the folder's owner is followed.
bool may_follow(int folder, const struct stat& link) {
    struct stat status;
    if (!status_of(folder, status)) return false;
    constexpr mode_t shared = S_ISVTX | S_IWOTH;
    return (status.st_mode & shared) != shared || link.st_uid == geteuid() ||
           link.st_uid == status.st_uid;
}

// The path still to walk, in place: each link's text takes the place of its own name.
struct walk_state {
    char rest[PATH_MAX];
    std::size_t at = 0;  // where the next name begins
    int folder = -1;
    int hops = 0;
};

bool fail(output_place& place, walk_state& walk, int error, const char* rule = nullptr) {
    close_fd(walk.folder);
    place.folder = -1;
    place.error = error;
    place.rule = rule;
    return false;
}

// Puts the `length` bytes of `link` in place of `walk.rest` up to `to`, where the link's own
// name ends (the names before it are walked already: the walk's folder stands for them), and
// walks on from the link's first byte; false when the result would be too long.
bool splice_link(walk_state& walk, const char* link, std::size_t length, std::size_t to) {
    std::size_t tail = std::strlen(walk.rest + to);
    if (length + tail >= PATH_MAX) return false;
    std::memmove(walk.rest + length, walk.rest + to, tail + 1);
    std::memcpy(walk.rest, link, length);
    walk.at = 0;
    return true;
}

// Follows the link held by `link` (closed here), found in the walk's folder, whose name ended
// at `end`.
bool follow_link(output_place& place, walk_state& walk, int& link, const struct stat& status,
                 std::size_t end) {
    bool allowed = may_follow(walk.folder, status);
    char text[PATH_MAX];
    long length = allowed ? read_link(link, text, sizeof text) : -1;
    int error = errno;
    close_fd(link);
    if (++walk.hops > max_link_hops) return fail(place, walk, ELOOP);
    if (!allowed) return fail(place, walk, EACCES, foreign_link_rule);
    if (length < 0) return fail(place, walk, error);
    if (length == 0) return fail(place, walk, ENOENT);
    if (length >= static_cast<long>(sizeof text) ||
        !splice_link(walk, text, static_cast<std::size_t>(length), end))
        return fail(place, walk, ENAMETOOLONG);
    if (text[0] == '/') {
        close_fd(walk.folder);
        walk.folder = open_start(true);
    }
    return true;
}

// The next name of the walk into `name`, and where it ends; 0, or the errno that refuses it.
int next_name(walk_state& walk, char (&name)[NAME_MAX + 1], std::size_t& end) {
    while (walk.rest[walk.at] == '/')
        ++walk.at;
    // A path that ends in a slash names a folder, which no output can be.
    if (!walk.rest[walk.at]) return EISDIR;
    end = walk.at;
    while (walk.rest[end] && walk.rest[end] != '/')
        ++end;
    if (end - walk.at > NAME_MAX) return ENAMETOOLONG;
    std::memcpy(name, walk.rest + walk.at, end - walk.at);
    name[end - walk.at] = '\0';
    return 0;
}

// The walk's end: `name` in its folder, which `step` (or -1 for a free name) opened.
bool found(output_place& place, walk_state& walk, const char (&name)[NAME_MAX + 1], int& step,
           const struct stat& status) {
    place.folder = open_folder(walk.folder);
    walk.folder = -1;
    if (place.folder < 0) {
        int error = errno;
        close_fd(step);
        return fail(place, walk, error);
    }
    std::memcpy(place.name, name, sizeof name);
    place.exists = step >= 0;
    if (place.exists) place.status = status;
    close_fd(step);
    return true;
}

}  // namespace

bool find_output_place(output_place& place, const char* path) {
    place.folder = -1;
    place.exists = false;
    place.error = 0;
    place.rule = nullptr;
    walk_state walk;
    std::size_t length = std::strlen(path);
    if (length == 0) return fail(place, walk, ENOENT);
    if (length >= PATH_MAX) return fail(place, walk, ENAMETOOLONG);
    std::memcpy(walk.rest, path, length + 1);
    walk.folder = open_start(path[0] == '/');
    if (walk.folder == -1) return fail(place, walk, errno);
    for (;;) {
        char name[NAME_MAX + 1];
        std::size_t end = 0;
        if (int error = next_name(walk, name, end)) return fail(place, walk, error);
        bool last = walk.rest[end] == '\0';
        int step = open_step(walk.folder, name);
        if (step < 0 && (errno != ENOENT || !last)) return fail(place, walk, errno);
        struct stat status;
        if (step >= 0 && !status_of(step, status)) {
            int error = errno;
            close_fd(step);
            return fail(place, walk, error);
        }
        if (step >= 0 && S_ISLNK(status.st_mode)) {
            if (!follow_link(place, walk, step, status, end)) return false;
        } else if (last) {
            return found(place, walk, name, step, status);
        } else if (!S_ISDIR(status.st_mode)) {
            close_fd(step);
            return fail(place, walk, ENOTDIR);
        } else {
            close_fd(walk.folder);
            walk.folder = step;
            walk.at = end;
        }
    }
}

void close_output_place(output_place& place) {
    close_fd(place.folder);
}

}  // namespace linkstat

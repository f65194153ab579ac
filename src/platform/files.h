// The run's files through the system: opened without waiting, read in turn or at an offset,
// written whole, made durable, and told apart by their identity. Sizes and offsets are 64-bit
// on every system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace linkstat {

// `name` opened for reading as a binary stream when it is a regular file (after following
// links), or null with errno set: EISDIR for a folder, 0 for another kind of file. The open
// never waits: a FIFO without a peer fails instead.
std::FILE* open_regular_for_reading(const char* name);

// Reads up to `n` bytes from where `fd` stands (at `offset` with the second); the count, 0 at
// the end, -1 on an error. A read that a signal interrupts is made again.
long long read_next(int fd, void* to, std::size_t n);
long long read_at(int fd, void* to, std::size_t n, std::uint64_t offset);

// Writes all `n` bytes, going on after a short or interrupted write; false (with errno set) on
// an error.
bool write_all(int fd, const char* bytes, std::size_t n);

// Moves `fd` back to its first byte; false when it cannot.
bool rewind_file(int fd);

// What a reader notes of an open file, to tell later whether it changed.
struct file_state {
    bool regular;  // a regular file, whose size and time mean what they say
    long long size;
    long long modified_s;  // the time of its last change
    long modified_ns;
};

// The state of the open file `fd`; false (with errno set) when it cannot be learnt.
bool state_of_open(int fd, file_state& state);

// Where `fd` stands, or -1 (with errno set).
long long position_of(int fd);

// Makes the folder `name`, or finds one there already; false with `error` (ENOTDIR when
// something else has the name) when neither.
bool make_or_find_folder(const char* name, int& error);

// Whether `name` is a folder, a link to one included.
bool is_folder(const char* name);

// Appends the names of the regular files directly in the folder `name` (not its subfolders,
// links to regular files included), in no particular order; false, with the errno in `error`,
// when the folder cannot be read.
bool regular_files_in(const char* name, std::vector<std::string>& names, int& error);

// Makes the bytes written to `fd` durable; false when the system says they may not be.
bool sync_file(int fd);

// What tells one file from every other while both exist: the device and the inode, or the
// volume's serial number and the file's index.
struct file_identity {
    std::uint64_t volume;
    std::uint64_t index;
    friend bool operator==(const file_identity&, const file_identity&) = default;
};

// Lets the process hold `count` files open at once where the system limits it and allows more
// (the soft limit raised toward the hard one); false when it stays below. A file beyond the
// limit then fails to open with the system's reason.
bool allow_open_files(std::size_t count);

// The identity of the open stream `file`; false when it cannot be learnt.
bool identity_of_open(std::FILE* file, file_identity& identity);

enum class identity_found {
    found,    // `identity` holds it
    no_file,  // no file can have the name (missing, below a non-directory, too long)
    unknown,  // there may be a file, but its identity cannot be learnt: errno says why
};

// The identity of the file that `name` names, links followed.
identity_found identity_of_name(const char* name, file_identity& identity);

}  // namespace linkstat

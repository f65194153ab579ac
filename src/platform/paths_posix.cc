// On POSIX systems every byte but '/' may stand in a file's own name.
#include <unistd.h>

#include "platform/paths.h"

namespace linkstat {

bool ends_directory(char c) {
    return c == '/';
}

bool absolute_name(const char* name, std::string& absolute) {
    if (name[0] == '/') {
        absolute = name;
        return true;
    }
    char folder[max_path_bytes];
    if (!getcwd(folder, sizeof folder)) return false;
    absolute = folder;
    if (absolute.empty() || absolute.back() != '/') absolute += '/';
    absolute += name;
    return true;
}

}  // namespace linkstat

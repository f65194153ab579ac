// On POSIX systems every byte but '/' may stand in a file's own name.
#include "platform/paths.h"

namespace linkstat {

bool ends_directory(char c) {
    return c == '/';
}

}  // namespace linkstat

// Windows takes both slashes, and "Z:name" is a name in the current directory of drive Z.
#include "platform/paths.h"

namespace linkstat {

bool ends_directory(char c) {
    return c == '/' || c == '\\' || c == ':';
}

}  // namespace linkstat

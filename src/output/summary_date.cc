// The summary date: the clock read once per run and written in local time.
#include "output/summary_date.h"

#include <ctime>

namespace linkstat {

void stamp_summary_date(char* text, std::size_t size) {
    std::time_t now = std::time(nullptr);
    const std::tm* date = std::localtime(&now);
    if (!date || std::strftime(text, size, "%d.%m.%y %H:%M:%S", date) == 0) text[0] = '\0';
}

}  // namespace linkstat

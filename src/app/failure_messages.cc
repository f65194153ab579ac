// The failure messages as one table of texts, '@' marking where a file's name goes (the first
// '@' takes the file, a second the other file); names are put in, never read as a template.
#include "app/failure_messages.h"

#include <cstring>
#include <iterator>

#include "platform/std_streams.h"

namespace linkstat {
namespace {

constexpr const char* failure_texts[] = {
    "No input file name given.\n",
    "Cannot open @\n",
    "Cannot read @\n",
    "Cannot write @\n",
    "Cannot write standard output\n",
    "Input file @ is also output file @.\n",
    "Cannot open @ file.",
    "linkstat: out of memory\n",
};

static_assert(std::size(failure_texts) == static_cast<std::size_t>(failure::out_of_memory) + 1);

}  // namespace

std::string failure_message(failure kind, std::string_view file, std::string_view other) {
    std::string text;
    std::string_view names[] = {file, other};
    int next_name = 0;
    for (const char* c = failure_texts[static_cast<int>(kind)]; *c; ++c) {
        if (*c == '@' && next_name < 2)
            text += names[next_name++];
        else
            text += *c;
    }
    return text;
}

void write_failure(std::FILE* to, failure kind, std::string_view file, std::string_view other) {
    const char* raw = failure_texts[static_cast<int>(kind)];
    if (!std::strchr(raw, '@')) {
        std::fputs(raw, to);
        return;
    }
    write_text(to, failure_message(kind, file, other));
}

}  // namespace linkstat

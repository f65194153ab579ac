// The reason line: one place for its form, so every failure reads alike.
#include "app/reason_line.h"

#include "input/line_reader.h"
#include "output/text_sink.h"
#include "platform/error_words.h"
#include "platform/staged_files.h"
#include "platform/std_streams.h"

namespace linkstat {

// The reason must come without its own line end, since the last part adds it: "a.txt" and "is
// empty" give "linkstat: a.txt: is empty".
void write_reason(std::FILE* errors, std::string_view file, std::string_view reason) {
    // In its parts: a reason line allocates nothing.
    for (std::string_view part : {std::string_view("linkstat: "), file, std::string_view(": "),
                                  reason, std::string_view("\n")})
        write_text(errors, part);
}

// The errno comes in as a value, so that calls made since the failure, such as a console flush,
// cannot change it.
void write_errno_reason(std::FILE* errors, std::string_view file, int error) {
    write_reason(errors, file, error_words(error));
}

void write_sink_reason(std::FILE* errors, std::string_view file, const text_sink& sink) {
    if (sink.error != 0) write_errno_reason(errors, file, sink.error);
}

void write_read_reason(std::FILE* errors, std::string_view file, const read_failure& why) {
    // The errno wins over a rule: refuse_log given {ENAMETOOLONG, nullptr} takes this branch. With
    // neither set, fixed words still complete the line.
    if (why.error != 0)
        write_errno_reason(errors, file, why.error);
    else
        write_reason(errors, file, why.rule ? why.rule : "could not be read");
}

void write_staged_reason(std::FILE* errors, std::string_view file, const staged_file& staged) {
    // Here the rule wins when both are set, the reverse of write_read_reason.
    if (staged.rule)
        write_reason(errors, file, staged.rule);
    else if (staged.error)
        write_errno_reason(errors, file, staged.error);
}

}  // namespace linkstat

// The openings of the outputs, as their files hold them: CR LF in the summary, the data files and
// the scripts, LF in the pages. The unit test holds each writer to its opening.
#include "output/own_outputs.h"

namespace linkstat {
namespace {

constexpr std::string_view openings[] = {
    "Statistical Summary of CLOVER status data.\r\n",
    "#Status data for ",
    "set pointsize 1\r\n",
    "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n",
};

constexpr bool openings_fit() {
    for (std::string_view opening : openings)
        if (opening.size() > own_output_opening_bytes) return false;
    return true;
}
static_assert(openings_fit(), "every opening is read in the first bytes");

}  // namespace

bool opens_as_own_output(std::string_view first_bytes) {
    for (std::string_view opening : openings)
        if (first_bytes.substr(0, opening.size()) == opening) return true;
    return false;
}

}  // namespace linkstat

// The pieces that every page of the program writes alike: its head with the policy that keeps it
// offline, its scripts, and the clock's digits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "output/text_sink.h"
#include "stats/quantity.h"

namespace linkstat {

// Writes the doctype and the head: the Content-Security-Policy that lets the page load nothing
// (or, given `script_file`, a source expression of the policy's own characters, that one file),
// the title `title` then `outside` (escaped), uPlot's licence and style, the style shared by
// every page and `own_style`.
void write_page_head(text_sink& out, std::string_view title, std::string_view outside,
                     std::string_view own_style, std::string_view script_file = {});

// Writes the scripts: uPlot, the script shared by every page, then `own_script`.
void write_page_scripts(text_sink& out, std::string_view own_script);

// A quantity's unit as an axis and a heading show it: the summary's, without its leading blank.
const char* axis_unit(const quantity_info& q);

// Writes a quantity's "title" and "unit" members for a page's script data.
void write_quantity_names(text_sink& out, const quantity_info& q);

// Writes the run's date, stamped as the summary writes it ("05.01.27 01:09:33"), as the pages
// print every date: ISO 8601 to the minute ("2027-01-05 01:09"); any other text as it is.
void put_page_date(text_sink& out, std::string_view summary_date);

// A page's file name as a relative URL: every byte but letters, digits and - . _ ~ as %XX, so
// that no name can be read as a scheme, a query or a fragment.
std::string page_href(std::string_view page_name);

// Writes page_href of `page_name`.
void write_page_href(text_sink& out, std::string_view page_name);

// Writes n (0 to 99) as two digits.
void put_two_digits(text_sink& out, std::int64_t n);

// Writes the time of day of `seconds` (taken modulo a day) as HH:MM:SS.
void put_clock(text_sink& out, std::int64_t seconds);

}  // namespace linkstat

// The files that the pages carry inside them, embedded into the program when it is built
// (cmake/embed_files.cmake), so that nothing is looked up at run time.
#pragma once

#include <string_view>

namespace linkstat {

std::string_view uplot_script();   // third_party/uplot/uPlot.iife.min.js
std::string_view uplot_style();    // third_party/uplot/uPlot.min.css
std::string_view uplot_license();  // third_party/uplot/LICENSE
std::string_view common_script();  // src/output/page_common.js, shared by every page
std::string_view common_style();   // src/output/page_common.css, shared by every page
std::string_view page_script();    // src/output/report_page.js
std::string_view page_style();     // src/output/report_page.css
std::string_view site_script();    // src/output/site_index.js
std::string_view site_style();     // src/output/site_index.css

}  // namespace linkstat

// Probes that the page tests add to a copy of a page, shared by the browsers that load it: each
// runs its steps a moment apart and writes down what the page shows on the body's attributes.
#pragma once

#include <string>

namespace linkstat_test {

// The end of every probe: runs its `steps` in turn, 50 ms apart, and closes the script.
inline const std::string run_steps = R"(  (function next(i) {
    if (i === steps.length) return;
    steps[i]();
    setTimeout(function () { next(i + 1); }, 50);
  })(0);
})();
</script>
)";

// Opens the index at #station=K9ZZZ, then shows every station, pages through the table, picks
// W1XYZ, scrolls to the end, and writes down what each section shows.
inline const std::string station_probe = R"(<script>
(function () {
  var body = document.body, charts = window.linkstatCharts;
  var rows = Array.prototype.slice.call(document.getElementById("sessions").tBodies[0].rows);
  var far = document.getElementById("far-filter");
  function shownRows() { return rows.filter(function (r) { return !r.hidden; }); }
  function calls(list) {
    var seen = {};
    list.forEach(function (c) { seen[c] = true; });
    return Object.keys(seen).sort().join(",");
  }
  function shownOf(selector) {
    return calls(Array.prototype.filter.call(document.querySelectorAll(selector), function (e) {
      return !e.hidden && !e.closest("[hidden]");
    }).map(function (e) { return e.getAttribute("data-station"); }));
  }
  function note(name, value) { body.setAttribute("data-" + name, String(value)); }
  function choose(call) { far.value = call; far.dispatchEvent(new Event("change")); }
  function button(text) {
    return Array.prototype.filter.call(document.querySelectorAll("#pager button"),
                                       function (b) { return b.textContent === text; })[0];
  }
  // Whether every cell `columns` of the first row shown lies within the window's width.
  function inView(columns) {
    var width = document.documentElement.clientWidth, row = shownRows()[0], out = [];
    columns.forEach(function (c) {
      var r = row.cells[c].getBoundingClientRect();
      if (r.left < 0 || r.right > width + 0.5) out.push(c);
    });
    return out.length ? "out: " + out.join(",") : "yes";
  }
  var steps = [
    function () {
      note("choice", far.value);
      note("rows", shownRows().length);
      note("row-calls", calls(shownRows().map(function (r) { return r.cells[1].textContent; })));
      note("answers", shownOf("#answers li"));
      note("hours", shownOf(".station-hours"));
      note("stations", shownOf("#stations tbody tr"));
      note("lines", calls(charts[0].series.slice(1).map(function (s) { return s.label; })));
      choose("");
    },
    function () {
      note("all-hash", window.location.hash);
      note("all-rows", shownRows().length);
      note("first", shownRows()[0].cells[0].textContent);
      note("pages", Array.prototype.map.call(document.querySelectorAll("#pager button"),
                                              function (b) { return b.textContent; }).join(","));
      note("all-lines", charts[0].series.length - 1);
      note("narrow", inView([0, 1, 2, 3, 4, 5, 6]));
      note("wide", inView([15, 16]));
      button("2").click();
      note("page-2", shownRows()[0].cells[0].textContent + " " + shownRows().length);
      button("all").click();
      note("every", shownRows().length);
      choose("W1XYZ");
    },
    function () {
      note("hash", window.location.hash);
      window.scrollTo(0, document.documentElement.scrollHeight);
    },
    function () {
      note("bar-top", Math.round(document.getElementById("contents").getBoundingClientRect().top));
      note("scrolled", window.scrollY > 1000 ? "yes" : "no");
    }
  ];
)" + run_steps;

}  // namespace linkstat_test

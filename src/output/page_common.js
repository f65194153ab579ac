// What every page of linkstat shares, as window.linkstatCommon: the colours of the style sheet
// (light, dark or for paper), a second cue for each series besides its colour, the table of
// a chart's numbers that a screen reader reaches, built from the chart's own data, the errors
// the page met (in the body's data-errors), and the charts' sizes kept to the window's.
(function () {
  "use strict";
  var root = document.documentElement;
  var errors = [];
  function noteError(text) {
    errors.push(String(text));
    document.body.setAttribute("data-errors", errors.join(" | "));
  }
  window.addEventListener("error", function (e) { noteError(e.message); });
  function guarded(work) {
    try {
      work();
    } catch (e) {
      noteError(e && e.message ? e.message : e);
    }
  }
  var seriesColours = 8;
  // Solid, dashed, dotted, dash-dot: the cue that tells series apart without their colour.
  var dashes = [[], [7, 4], [2, 3], [9, 3, 2, 3]];
  // The points of a series that is drawn as marks: filled, hollow, then the two again larger.
  var marks = [{ size: 7, hollow: false }, { size: 7, hollow: true },
               { size: 9, hollow: false }, { size: 9, hollow: true }];

  function cssValue(name) {
    return getComputedStyle(root).getPropertyValue(name).trim();
  }

  // The colours the style sheet gives now.
  function palette() {
    var series = [];
    for (var i = 0; i < seriesColours; ++i) series.push(cssValue("--series-" + i));
    return { ink: cssValue("--ink"), paper: cssValue("--paper"), grid: cssValue("--grid"),
             series: series, bands: [cssValue("--band-0"), cssValue("--band-1")] };
  }

  // Colour, dash and mark of series i; the first two have bands of their own colour. Past the
  // colours the dashes move on by one, so that no two of the first 32 series look alike.
  function seriesLook(i, colours) {
    var p = colours || palette(), mark = marks[i % marks.length];
    var stroke = p.series[i % seriesColours];
    return { stroke: stroke, dash: dashes[(i + Math.floor(i / seriesColours)) % dashes.length],
             band: p.bands[i] || "transparent",
             points: { size: mark.size, stroke: stroke, width: 1.5,
                       fill: mark.hollow ? p.paper : stroke } };
  }

  // An axis of uPlot in the page's ink.
  function axisLook(axis, colours) {
    var p = colours || palette();
    axis.stroke = p.ink;
    axis.grid = { stroke: p.grid, width: 1 };
    axis.ticks = { stroke: p.grid, width: 1 };
    return axis;
  }

  // uPlot's legend markers with each series' cue: a dashed box for a dashed line, a filled or
  // hollow one for marks.
  var legendMarkers = {
    width: 2,
    dash: function (u, i) {
      var dash = u.series[i].dash;
      return dash && dash.length ? (dash[0] < 4 ? "dotted" : "dashed") : "solid";
    }
  };

  // A table of `rowCount` rows under `headers`, in a closed <details> after `parent`'s content,
  // filled by cell(row, column) when it is first opened, so that a long series costs nothing
  // until someone asks for it. The first column heads its row.
  function numbersTable(parent, title, headers, rowCount, cell) {
    var details = document.createElement("details");
    details.className = "chart-numbers";
    var summary = document.createElement("summary");
    summary.textContent = "Table of the numbers: " + title + " (" + rowCount +
                          (rowCount === 1 ? " row)" : " rows)");
    details.appendChild(summary);
    parent.appendChild(details);
    var filled = false;
    function fill() {
      if (filled || !details.open) return;
      filled = true;
      var wide = document.createElement("div");
      wide.className = "wide";
      wide.tabIndex = 0;
      var table = document.createElement("table");
      table.createCaption().textContent = title;
      var headRow = table.createTHead().insertRow();
      headers.forEach(function (text) {
        var th = document.createElement("th");
        th.scope = "col";
        th.textContent = text;
        headRow.appendChild(th);
      });
      var body = table.createTBody();
      for (var r = 0; r < rowCount; ++r) {
        var row = body.insertRow();
        for (var c = 0; c < headers.length; ++c) {
          var td = document.createElement(c === 0 ? "th" : "td");
          if (c === 0) td.scope = "row";
          td.textContent = cell(r, c);
          row.appendChild(td);
        }
      }
      wide.appendChild(table);
      details.appendChild(wide);
    }
    details.addEventListener("toggle", fill);
    return details;
  }

  // Calls redraw(printing) when the system's colour scheme changes and around printing, so
  // that canvases, which do not follow the style sheet by themselves, are drawn again.
  function onColoursChange(redraw) {
    var dark = window.matchMedia ? window.matchMedia("(prefers-color-scheme: dark)") : null;
    if (dark && dark.addEventListener) dark.addEventListener("change", function () { redraw(false); });
    window.addEventListener("beforeprint", function () {
      root.classList.add("print");
      redraw(true);
    });
    window.addEventListener("afterprint", function () {
      root.classList.remove("print");
      redraw(false);
    });
  }

  // The uPlot charts in `holder`, drawn by build(size) at the holder's width, resized when that
  // width changes (with the window, and when the charts, once in, bring a scroll bar), and drawn
  // again when the colours change or for paper. Returns the function that draws them anew at
  // the holder's width, for a page whose choices change what they show.
  function keepCharts(holder, charts, build) {
    var chartHeight = 220, printWidth = 680, printHeight = 200, drawnWidth = 0;
    function screenSize() {
      return { width: Math.max(280, holder.clientWidth), height: chartHeight };
    }
    function draw(size) {
      drawnWidth = size.width;
      build(size);
    }
    function fitWidth() {
      var size = screenSize();
      if (size.width === drawnWidth || root.classList.contains("print")) return;
      drawnWidth = size.width;
      charts.forEach(function (u) { u.setSize(size); });
    }
    guarded(function () {
      draw(screenSize());
      fitWidth();
    });
    if (window.ResizeObserver) new ResizeObserver(fitWidth).observe(holder);
    window.addEventListener("resize", fitWidth);
    onColoursChange(function (printing) {
      guarded(function () {
        draw(printing ? { width: printWidth, height: printHeight } : screenSize());
        if (!printing) fitWidth();
      });
    });
    return function () {
      guarded(function () {
        draw(screenSize());
        fitWidth();
      });
    };
  }

  window.linkstatCommon = { palette: palette, seriesLook: seriesLook, axisLook: axisLook,
                            legendMarkers: legendMarkers, numbersTable: numbersTable,
                            onColoursChange: onColoursChange, noteError: noteError,
                            guarded: guarded, keepCharts: keepCharts };
})();

// The report page's charts: one uPlot chart per quantity and one for each end's modulation, all
// on one shared time line, built from the page's inline data. When every chart is built the
// body says so in data-ready, data-drawn-ms tells when every chart had drawn, and data-errors
// holds any error the page met.
(function () {
  "use strict";
  var body = document.body;

  var codes = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

  // Three characters of six bits per value, "~~~" for none.
  function decodeValues(text) {
    var values = new Array(text.length / 3);
    for (var i = 0, k = 0; k < text.length; ++i, k += 3) {
      if (text.charAt(k) === "~") { values[i] = null; continue; }
      var v = codes.indexOf(text.charAt(k)) * 4096 + codes.indexOf(text.charAt(k + 1)) * 64 +
              codes.indexOf(text.charAt(k + 2));
      values[i] = v - 32768;
    }
    return values;
  }

  // The first x, then differences to the one before.
  function decodeTimes(text, start) {
    if (text === "") return [];
    var parts = text.split(","), x = [], at = start;
    for (var i = 0; i < parts.length; ++i) { at += Number(parts[i]); x.push(at); }
    return x;
  }

  function two(n) { return (n < 10 ? "0" : "") + n; }

  // HH:MM:SS of the day, then "+N d" on the days after the first.
  function timeText(seconds) {
    var s = Math.round(seconds), day = Math.floor(s / 86400), t = s - day * 86400;
    var text = two(Math.floor(t / 3600)) + ":" + two(Math.floor(t / 60) % 60) + ":" + two(t % 60);
    return day > 0 ? text + " +" + day + " d" : text;
  }

  // One end's points as columns: x, then each value's least and greatest, then the XX marks;
  // in time order, with an empty row just after each point that a gap follows, so that a step
  // ends there.
  function endColumns(end, valueCount, gapSeconds) {
    var x = decodeTimes(end.x, end.start);
    var mins = end.min.map(decodeValues);
    var maxs = end.max ? end.max.map(decodeValues) : mins;
    var order = x.map(function (_, i) { return i; });
    order.sort(function (a, b) { return x[a] - x[b] || a - b; });
    var columns = [[]];
    for (var v = 0; v < 2 * valueCount + 1; ++v) columns.push([]);
    function push(xValue, i) {
      columns[0].push(xValue);
      for (var v = 0; v < valueCount; ++v) {
        columns[1 + 2 * v].push(i < 0 ? null : mins[v][i]);
        columns[2 + 2 * v].push(i < 0 ? null : maxs[v][i]);
      }
      columns[1 + 2 * valueCount].push(i < 0 ? null : (end.flags.charCodeAt(i) - 48) & 1 ? 1 : null);
    }
    for (var n = 0; n < order.length; ++n) {
      var i = order[n];
      push(x[i], i);
      if (n + 1 === order.length) break;
      var next = x[order[n + 1]];
      // A point of one report is its own time; a thinned one says whether a gap lies in it.
      var gap = (end.flags.charCodeAt(i) - 48) & 2 || (!end.max && next - x[i] > gapSeconds);
      if (gap) push(x[i] + 1, -1);
    }
    return columns;
  }

  // In the joined table an end's column is undefined at the other end's rows, which a line
  // passes over, and the chart library hides a line only between the rows next to an empty
  // one; so every row between an empty row of the end and its nearest point is emptied too.
  function spreadEmpty(column) {
    var before, after;
    for (var r = 0; r < column.length; ++r) {
      if (column[r] !== undefined) before = column[r];
      else if (before === null) column[r] = null;
    }
    for (var k = column.length - 1; k >= 0; --k) {
      if (column[k] !== undefined) after = column[k];
      else if (after === null) column[k] = null;
    }
  }

  // The value shown for a series at the cursor: its own, or the one before when the other end
  // reported at that moment, but never across a gap.
  function valueAt(u, si, idx, format) {
    var data = u.data[si];
    for (var i = idx, steps = 0; i >= 0 && steps < 200; --i, ++steps) {
      if (data[i] === null) return "--";
      if (data[i] !== undefined) return format(data[i]);
    }
    return "--";
  }

  var data = JSON.parse(document.getElementById("linkstat-data").textContent);
  var valueCount = data.values;
  var ends, joined;
  var perEnd = 2 * valueCount + 1;
  // Both ends' points on one time line: at the start, and again at each update of a live page.
  function joinEnds(endsData) {
    ends = endsData;
    var tables = ends.map(function (end) { return endColumns(end, valueCount, data.gap_seconds); });
    var modes = tables.map(function (t) { return t.map(function (_, i) { return i === 0 ? 0 : 1; }); });
    joined = uPlot.join(tables, modes);
    joined.slice(1).forEach(spreadEmpty);
  }
  joinEnds(data.ends);
  // Column of value v's least (or greatest) of end e in the joined table.
  function column(e, v, greatest) { return 1 + e * perEnd + 2 * v + (greatest ? 1 : 0); }
  function xxColumn(e) { return 1 + e * perEnd + 2 * valueCount; }

  var common = window.linkstatCommon;
  var charts = [];
  var syncing = false;
  var holder = document.getElementById("charts");

  // Room right of the plot for half of the widest time label, so that the last is not cut.
  var rightPadding = 44;
  function xAxis(colours) {
    return common.axisLook({
      space: 80,
      incrs: [1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200, 10800, 21600,
              43200, 86400, 172800, 604800],
      values: function (u, splits) { return splits.map(timeText); }
    }, colours);
  }

  // The time from the page's start until every chart has drawn once, for whoever measures the
  // page: data-drawn-ms on the body and the performance mark "linkstat-drawn". Taken in a task
  // of its own, after the browser has put the canvases' drawing into pixels.
  var chartsToDraw = data.charts.length + ends.length, chartsDrawn = 0;
  function markDrawn() {
    performance.mark("linkstat-drawn");
    body.setAttribute("data-drawn-ms", performance.now().toFixed(1));
  }
  function noteDrawn(u) {
    if (u.linkstatDrawn) return;
    u.linkstatDrawn = true;
    if (++chartsDrawn === chartsToDraw) setTimeout(markDrawn, 0);
  }

  function chartOptions(title, unit, built, size, colours) {
    return {
      width: size.width,
      height: size.height,
      padding: [8, rightPadding, 0, 0],
      cursor: { sync: { key: "linkstat", setSeries: false }, drag: { x: true, y: false } },
      scales: { x: { time: false } },
      legend: { live: true, markers: common.legendMarkers },
      series: [{ label: "time", value: function (u, v) { return v == null ? "--" : timeText(v); } }]
        .concat(built.list),
      axes: [xAxis(colours),
             common.axisLook({ label: unit ? title + " (" + unit + ")" : title, size: 60 }, colours)],
      bands: built.bands,
      hooks: { draw: [noteDrawn], setScale: [function (u, key) {
        if (key !== "x" || syncing) return;
        syncing = true;
        var min = u.scales.x.min, max = u.scales.x.max;
        // A chart already there is not drawn again: every chart starts on the same time line.
        charts.forEach(function (other) {
          if (other !== u && (other.scales.x.min !== min || other.scales.x.max !== max))
            other.setScale("x", { min: min, max: max });
        });
        syncing = false;
      }] }
    };
  }

  // A chart's series as it is built: uPlot's series, the joined columns they show, their bands,
  // and how each writes a value in the chart's table.
  function seriesParts() { return { list: [], columns: [], bands: [], formats: [] }; }

  // A line for each of `which` ends, or with thinned points a band between each end's least
  // and greatest; each end in its colour and its dash.
  function valueSeries(v, which, stepped, colours) {
    var built = seriesParts();
    which.forEach(function (e) {
      var end = ends[e], look = common.seriesLook(e, colours);
      var paths = stepped ? uPlot.paths.stepped({ align: 1 }) : undefined;
      var format = function (value) { return stepped ? data.modulations[value] : String(value); };
      var line = function (label, c) {
        built.columns.push(c);
        built.formats.push(format);
        var si = built.columns.length;
        built.list.push({ label: label, stroke: look.stroke, dash: look.dash, width: 1.5,
                          paths: paths, points: { show: false },
                          value: function (u, raw, s, idx) {
                            return idx == null ? "--" : valueAt(u, si, idx, format);
                          } });
        return si;
      };
      if (end.max) {
        var hi = line(end.call + " max", column(e, v, true));
        var lo = line(end.call + " min", column(e, v, false));
        built.bands.push({ series: [hi, lo], fill: look.band });
      } else {
        line(end.call, column(e, v, false));
      }
    });
    return built;
  }

  // The XX marks of every end along the top of a chart, one row per end, on a scale of their
  // own; filled for one end, hollow for the other.
  function addMarks(built, colours) {
    ends.forEach(function (end, e) {
      var look = common.seriesLook(e, colours);
      built.columns.push(xxColumn(e));
      built.formats.push(function (value) { return value ? "XX" : ""; });
      var si = built.columns.length;
      look.points.show = true;
      built.list.push({ label: end.call + " XX", scale: "xx" + e, stroke: look.stroke,
                        paths: function () { return null; }, points: look.points,
                        value: function (u, raw, s, idx) {
                          return idx != null && u.data[si][idx] ? "XX" : "--";
                        } });
    });
    return function (opts) {
      ends.forEach(function (_, e) { opts.scales["xx" + e] = { range: [0, 1.04 + 0.08 * e] }; });
    };
  }

  // The chart's numbers as a table: a row for each time at which one of its series has one.
  function addTable(section, heading, built, chartData) {
    var rows = [];
    for (var r = 0; r < chartData[0].length; ++r) {
      for (var c = 1; c < chartData.length; ++c) {
        if (chartData[c][r] != null) { rows.push(r); break; }
      }
    }
    var headers = ["time"].concat(built.list.map(function (s) { return s.label; }));
    common.numbersTable(section, heading, headers, rows.length, function (row, c) {
      var value = chartData[c][rows[row]];
      if (c === 0) return timeText(value);
      return value == null ? "" : built.formats[c - 1](value);
    });
  }

  function addChart(title, unit, built, extra, size, colours) {
    var section = document.createElement("section");
    section.className = "chart";
    var heading = document.createElement("h3");
    heading.textContent = unit ? title + " (" + unit + ")" : title;
    section.appendChild(heading);
    holder.appendChild(section);
    var opts = chartOptions(title, unit, built, size, colours);
    if (extra) extra(opts);
    var chartData = [joined[0]].concat(built.columns.map(function (c) { return joined[c]; }));
    var chart = new uPlot(opts, chartData, section);
    chart.ctx.canvas.setAttribute("role", "img");
    chart.ctx.canvas.setAttribute("aria-label", "Chart of " + heading.textContent +
                                  "; its numbers are in the table below it.");
    charts.push(chart);
    addTable(section, heading.textContent, built, chartData);
  }

  function modulationAxis(opts) {
    var names = data.modulations;
    opts.scales.y = { range: [-0.5, names.length - 0.5] };
    opts.axes[1].splits = function () { return names.map(function (_, i) { return i; }); };
    opts.axes[1].values = function (u, splits) {
      return splits.map(function (s) { return names[s]; });
    };
  }

  // Every chart, drawn again from the start in the colours the style sheet gives now.
  function build(size) {
    charts.forEach(function (u) { u.destroy(); });
    charts.length = 0;
    holder.textContent = "";
    var colours = common.palette();
    var all = ends.map(function (_, e) { return e; });
    data.charts.forEach(function (chart) {
      var built = valueSeries(chart.value, all, false, colours);
      var extra = chart.xx ? addMarks(built, colours) : null;
      addChart(chart.title, chart.unit, built, extra, size, colours);
    });
    ends.forEach(function (end, e) {
      addChart("Modulation of " + end.call, "",
               valueSeries(data.modulation_value, [e], true, colours), modulationAxis, size, colours);
    });
  }

  common.keepCharts(holder, charts, build);

  // A page that a follow keeps current loads its side file again every second: each load hands
  // the session so far to linkstatLive, which draws the charts anew on the zoom they had.
  function followLog(status) {
    var name = status.getAttribute("data-live"), loads = 0, loading = null, timer = null;
    var reports = document.getElementById("reports"), shown = "";
    function zoomOf() {
      var u = charts[0], x = joined[0];
      if (!u || x.length === 0) return null;
      var min = u.scales.x.min, max = u.scales.x.max;
      return min > x[0] || max < x[x.length - 1] ? { min: min, max: max } : null;
    }
    window.linkstatLive = function (update) {
      common.guarded(function () {
        status.textContent = update.ended ? "ended" : "live, updated " + update.updated;
        body.setAttribute("data-live", update.ended ? "ended" : update.updated);
        if (update.ended) clearInterval(timer);
        var text = JSON.stringify(update.ends);
        if (text === shown) return;
        shown = text;
        reports.textContent = update.ends.map(function (end, e) {
          return update.reports[e] + " from " + end.call;
        }).join(", ");
        var zoom = zoomOf(), u = charts[0];
        var size = u ? { width: u.width, height: u.height } : { width: 280, height: 220 };
        joinEnds(update.ends);
        build(size);
        if (zoom) charts[0].setScale("x", zoom);
        body.setAttribute("data-updates", String(Number(body.getAttribute("data-updates")) + 1));
      });
    };
    function load() {
      if (loading) loading.remove();
      loading = document.createElement("script");
      loading.src = encodeURIComponent(name) + "?" + (++loads);
      document.body.appendChild(loading);
    }
    timer = setInterval(load, 1000);
    load();
  }
  var liveStatus = document.getElementById("live");
  if (liveStatus) followLog(liveStatus);
  // For whoever looks at the page from outside it (the browser tests do).
  window.linkstatCharts = charts;
  body.setAttribute("data-charts", String(charts.length));
  body.setAttribute("data-requests", String(performance.getEntriesByType("resource").length));
  body.setAttribute("data-ready", "yes");
})();

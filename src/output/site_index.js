// The index page's script: the sessions table sorted by a click on a heading and filtered by
// far station and period; one trend chart per quantity, a series per far station and end, with
// a whisker of one deviation at each point, shared zoom and cursor, a click on a point opening
// its session; the hour cells coloured by their values. When all is built the body says so in
// data-ready, and data-errors holds any error the page met.
(function () {
  "use strict";
  var body = document.body;

  var common = window.linkstatCommon;
  // For whoever looks at the page from outside it (the browser tests do), and how a point
  // opens its session, which they may watch.
  var site = window.linkstatSite = { open: function (href) { window.location.href = href; } };
  var data = JSON.parse(document.getElementById("site-data").textContent);
  var ends = ["MY", "HS"];
  var day = 86400;

  function two(n) { return (n < 10 ? "0" : "") + n; }
  // YYYY-MM-DD HH:MM of seconds from 1970, no zone applied.
  function startText(x) {
    var d = new Date(x * 1000);
    return d.getUTCFullYear() + "-" + two(d.getUTCMonth() + 1) + "-" + two(d.getUTCDate()) + " " +
           two(d.getUTCHours()) + ":" + two(d.getUTCMinutes());
  }
  function dateText(x) { return startText(x).slice(0, 10); }

  // ---- The sessions table ----
  var table = document.getElementById("sessions");
  var tbody = table.tBodies[0];
  var allRows = Array.prototype.slice.call(tbody.rows);
  var shown = document.getElementById("shown");
  var farFilter = document.getElementById("far-filter");
  var sinceFilter = document.getElementById("since-filter");
  var untilFilter = document.getElementById("until-filter");

  function filterRows() {
    var far = farFilter.value, since = sinceFilter.value, until = untilFilter.value, n = 0;
    allRows.forEach(function (row) {
      var d = /^[0-9]{4}-/.test(row.cells[0].textContent) ? row.cells[0].textContent : "";
      var keep = (!far || row.cells[5].textContent === far) &&
                 (!since || (d && d >= since)) && (!until || (d && d <= until));
      row.hidden = !keep;
      if (keep) ++n;
    });
    shown.textContent = n + " of " + allRows.length + " sessions";
  }
  [farFilter, sinceFilter, untilFilter].forEach(function (input) {
    input.addEventListener("input", filterRows);
    input.addEventListener("change", filterRows);
  });

  // A cell's key: its data-v when it has one, its number when it reads as one, else its text.
  function cellKey(row, c) {
    var cell = row.cells[c], v = cell.getAttribute("data-v");
    if (v !== null) return { n: Number(v), t: "" };
    var text = cell.textContent, n = text === "" ? NaN : Number(text);
    return { n: n, t: text };
  }
  function compareKeys(a, b) {
    var an = !isNaN(a.n), bn = !isNaN(b.n);
    if (an && bn) return a.n - b.n;
    if (an !== bn) return an ? -1 : 1;
    return a.t < b.t ? -1 : a.t > b.t ? 1 : 0;
  }
  var heads = Array.prototype.slice.call(table.tHead.rows[0].cells);
  function sortBy(c) {
    var th = heads[c];
    var ascending = th.getAttribute("aria-sort") !== "ascending";
    heads.forEach(function (h) { h.removeAttribute("aria-sort"); });
    th.setAttribute("aria-sort", ascending ? "ascending" : "descending");
    var keyed = allRows.map(function (row, i) { return { row: row, key: cellKey(row, c), i: i }; });
    keyed.sort(function (a, b) {
      return (ascending ? 1 : -1) * compareKeys(a.key, b.key) || a.i - b.i;
    });
    keyed.forEach(function (k) { tbody.appendChild(k.row); });
  }
  heads.forEach(function (th, c) {
    th.tabIndex = 0;
    th.className += " sortable";
    th.addEventListener("click", function () { sortBy(c); });
    th.addEventListener("keydown", function (e) {
      if (e.key === "Enter" || e.key === " ") { e.preventDefault(); sortBy(c); }
    });
  });
  filterRows();

  // ---- The hour cells ----
  function colourHours() {
    var p = common.palette();
    Array.prototype.forEach.call(document.querySelectorAll("table.hours tbody tr"), function (row) {
      var cells = Array.prototype.slice.call(row.cells, 1);
      var values = cells.map(function (c) { return c.textContent === "" ? NaN : Number(c.textContent); });
      var known = values.filter(function (v) { return !isNaN(v); });
      var lo = Math.min.apply(null, known), hi = Math.max.apply(null, known);
      var kind = row.getAttribute("data-kind");
      // More is better but for XX, whose share is coloured the other way.
      var colour = kind === "2" ? p.series[1] : p.series[0];
      cells.forEach(function (cell, h) {
        var n = cell.getAttribute("data-n");
        cell.title = row.cells[0].textContent + " at " + two(h) + ":00: " +
                     (isNaN(values[h]) ? "none" : values[h]) + ", " + n + (n === "1" ? " report" : " reports");
        if (isNaN(values[h])) { cell.style.background = ""; return; }
        var share = hi > lo ? (values[h] - lo) / (hi - lo) : 1;
        cell.style.background = "color-mix(in srgb, " + colour + " " +
                                Math.round(10 + 60 * share) + "%, transparent)";
      });
    });
  }

  // ---- The trends ----
  // Mean and deviation of quantity q at end e in a session's row.
  function meanAt(s, q, e) { return s[3 + 4 * q + 2 * e]; }
  function sdAt(s, q, e) { return s[4 + 4 * q + 2 * e]; }
  // The page of a session: its row's link.
  function pageOf(s) { return allRows[s[2]].cells[0].firstChild.getAttribute("href"); }
  var sessions = data.sessions.slice().sort(function (a, b) { return a[0] - b[0]; });
  var seriesCount = data.far.length * 2;

  // One table per series of a chart: x, mean, deviation and session, in time order, with an
  // empty row between two sessions of the station that a day without one parts.
  function seriesTables(q) {
    var tables = [];
    for (var k = 0; k < seriesCount; ++k) tables.push([[], [], [], []]);
    var lastDay = [];
    sessions.forEach(function (s, i) {
      for (var e = 0; e < 2; ++e) {
        var k = 2 * s[1] + e, t = tables[k], today = Math.floor(s[0] / day);
        if (lastDay[k] !== undefined && today - lastDay[k] > 1) {
          t[0].push((t[0][t[0].length - 1] + s[0]) / 2);
          t[1].push(null); t[2].push(null); t[3].push(null);
        }
        lastDay[k] = today;
        t[0].push(s[0]); t[1].push(meanAt(s, q, e)); t[2].push(sdAt(s, q, e)); t[3].push(i);
      }
    });
    return tables;
  }

  // A series is undefined at the other series' rows, which its line passes over; the chart
  // library hides a line only between the rows next to an empty one, so the rows from an empty
  // row to the series' points on either side are emptied too, and the line breaks there.
  function breakAcross(column) {
    for (var r = 0; r < column.length; ++r) {
      if (column[r] !== null) continue;
      for (var b = r - 1; b >= 0 && column[b] === undefined; --b) column[b] = null;
      for (var a = r + 1; a < column.length && column[a] === undefined; ++a) column[a] = null;
    }
  }

  var charts = [], syncing = false;
  var holder = document.getElementById("trends");
  var xMin = sessions.length ? sessions[0][0] : 0;
  var xMax = sessions.length ? sessions[sessions.length - 1][0] : day;

  function seriesLabel(k) { return data.far[k >> 1] + " " + ends[k & 1]; }

  // Whiskers of one deviation at every point of the visible series.
  function drawWhiskers(u) {
    var joined = u.data, ctx = u.ctx;
    ctx.save();
    for (var k = 0; k < seriesCount; ++k) {
      if (!u.series[k + 1].show) continue;
      var mean = joined[1 + k], sd = u._sd[k];
      ctx.strokeStyle = u.series[k + 1]._stroke || u.series[k + 1].stroke;
      ctx.lineWidth = 1;
      ctx.beginPath();
      for (var r = 0; r < joined[0].length; ++r) {
        if (mean[r] == null || sd[r] == null) continue;
        var x = Math.round(u.valToPos(joined[0][r], "x", true));
        ctx.moveTo(x, u.valToPos(mean[r] - sd[r], "y", true));
        ctx.lineTo(x, u.valToPos(mean[r] + sd[r], "y", true));
      }
      ctx.stroke();
    }
    ctx.restore();
  }

  // The y range that holds every whisker, a little more on each side.
  function whiskerRange(chartData, sd) {
    var lo = Infinity, hi = -Infinity;
    for (var k = 0; k < seriesCount; ++k) {
      var mean = chartData[1 + k];
      for (var r = 0; r < mean.length; ++r) {
        if (mean[r] == null || sd[k][r] == null) continue;
        lo = Math.min(lo, mean[r] - sd[k][r]);
        hi = Math.max(hi, mean[r] + sd[k][r]);
      }
    }
    if (lo > hi) return [0, 1];
    var pad = (hi - lo) * 0.05 || 1;
    return [lo - pad, hi + pad];
  }

  // The session of the point nearest to the cursor, within a few pixels, or -1.
  function pointAt(u, left, top) {
    var best = -1, bestDistance = 12 * 12 * (window.devicePixelRatio || 1);
    for (var k = 0; k < seriesCount; ++k) {
      if (!u.series[k + 1].show) continue;
      var mean = u.data[1 + k];
      for (var r = 0; r < u.data[0].length; ++r) {
        if (mean[r] == null) continue;
        var dx = u.valToPos(u.data[0][r], "x") - left, dy = u.valToPos(mean[r], "y") - top;
        if (dx * dx + dy * dy < bestDistance) { bestDistance = dx * dx + dy * dy; best = u._session[k][r]; }
      }
    }
    return best;
  }

  function openSession(i) {
    if (i >= 0) site.open(pageOf(sessions[i]));
  }

  function chartOptions(q, size, colours) {
    var quantity = data.quantities[q];
    var series = [{ label: "start", value: function (u, v) { return v == null ? "--" : startText(v); } }];
    for (var k = 0; k < seriesCount; ++k) {
      var look = common.seriesLook(k, colours);
      look.points.show = true;
      series.push({ label: seriesLabel(k), stroke: look.stroke, dash: look.dash, width: 1.5,
                    points: look.points, spanGaps: false });
    }
    return {
      width: size.width,
      height: size.height,
      padding: [8, 44, 0, 0],
      // uPlot's own click handler ends every click on a chart; ours tells a click from a drag.
      cursor: { sync: { key: "linkstat-site", setSeries: false },
                drag: { x: true, y: false, click: function () {} } },
      scales: { x: { time: false } },
      legend: { live: true, markers: common.legendMarkers },
      series: series,
      axes: [common.axisLook({ space: 90, values: function (u, splits) { return splits.map(dateText); } }, colours),
             common.axisLook({ label: quantity.unit ? quantity.title + " (" + quantity.unit + ")" : quantity.title,
                               size: 60 }, colours)],
      hooks: {
        draw: [drawWhiskers],
        setScale: [function (u, key) {
          if (key !== "x" || syncing) return;
          syncing = true;
          charts.forEach(function (other) {
            if (other !== u) other.setScale("x", { min: u.scales.x.min, max: u.scales.x.max });
          });
          syncing = false;
        }]
      }
    };
  }

  function addTable(section, title, q) {
    var headers = ["start", "far station", "end", "mean", "sd"];
    common.numbersTable(section, title, headers, 2 * sessions.length, function (row, c) {
      var s = sessions[row >> 1], e = row & 1;
      return [startText(s[0]), data.far[s[1]], ends[e], String(meanAt(s, q, e)), String(sdAt(s, q, e))][c];
    });
  }

  function addChart(q, size, colours) {
    var quantity = data.quantities[q];
    var title = quantity.unit ? quantity.title + " (" + quantity.unit + ")" : quantity.title;
    var section = document.createElement("section");
    section.className = "chart";
    var heading = document.createElement("h3");
    heading.textContent = title;
    section.appendChild(heading);
    holder.appendChild(section);
    var tables = seriesTables(q);
    var joined = uPlot.join(tables.map(function (t) { return [t[0], t[1], t[2], t[3]]; }),
                            tables.map(function () { return [0, 1, 1, 1]; }));
    var chartData = [joined[0]], sd = [], session = [];
    for (var k = 0; k < seriesCount; ++k) {
      breakAcross(joined[1 + 3 * k]);
      chartData.push(joined[1 + 3 * k]);
      sd.push(joined[2 + 3 * k]);
      session.push(joined[3 + 3 * k]);
    }
    var opts = chartOptions(q, size, colours);
    opts.scales.y = { range: whiskerRange(chartData, sd) };
    var u = new uPlot(opts, chartData, section);
    u._sd = sd;
    u._session = session;
    var pressed = null;
    u.over.addEventListener("mousedown", function (e) { pressed = [e.clientX, e.clientY]; });
    u.over.addEventListener("click", function (e) {
      var dragged = pressed && Math.abs(pressed[0] - e.clientX) + Math.abs(pressed[1] - e.clientY) > 4;
      pressed = null;
      if (dragged) return;
      var rect = u.over.getBoundingClientRect();
      openSession(pointAt(u, e.clientX - rect.left, e.clientY - rect.top));
    });
    u.ctx.canvas.setAttribute("role", "img");
    u.ctx.canvas.setAttribute("aria-label", "Chart of " + title + " by session; its numbers are in the table below it.");
    charts.push(u);
    addTable(section, title, q);
  }

  function build(size) {
    charts.forEach(function (u) { u.destroy(); });
    charts.length = 0;
    holder.textContent = "";
    var colours = common.palette();
    for (var q = 0; q < data.quantities.length; ++q) addChart(q, size, colours);
    colourHours();
  }

  function resetZoom() {
    charts.forEach(function (u) { u.setScale("x", { min: xMin, max: xMax }); });
  }
  document.getElementById("reset-zoom").addEventListener("click", resetZoom);

  common.keepCharts(holder, charts, build);
  // For whoever looks at the page from outside it (the browser tests do).
  window.linkstatCharts = charts;
  site.sessions = sessions;
  site.resetZoom = resetZoom;
  body.setAttribute("data-charts", String(charts.length));
  body.setAttribute("data-requests", String(performance.getEntriesByType("resource").length));
  body.setAttribute("data-ready", "yes");
})();

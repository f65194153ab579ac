// The index page's script: the far-station choice that every section follows, kept in the
// address (#station=CALL); the sessions table sorted by a click on a heading, filtered and shown
// 50 rows at a time; one trend chart per quantity, a median line per series in its band of
// quartiles over the period that the span shown asks for, the sessions as faint points that
// open their pages, with shared zoom and cursor; the hour cells coloured by their values. When
// all is built the body says so in data-ready, and data-errors holds any error the page met.
(function () {
  "use strict";
  var body = document.body;

  var common = window.linkstatCommon;
  // For whoever looks at the page from outside it (the browser tests do), and how a point
  // opens its session, which they may watch.
  var site = window.linkstatSite = { open: function (href) { window.location.href = href; } };
  var data = JSON.parse(document.getElementById("site-data").textContent);
  var ends = ["MY", "HS"];
  var day = 86400, pageRows = 50, mostLines = 12;

  function two(n) { return (n < 10 ? "0" : "") + n; }
  // YYYY-MM-DD HH:MM of seconds from 1970, no zone applied.
  function startText(x) {
    var d = new Date(x * 1000);
    return d.getUTCFullYear() + "-" + two(d.getUTCMonth() + 1) + "-" + two(d.getUTCDate()) + " " +
           two(d.getUTCHours()) + ":" + two(d.getUTCMinutes());
  }
  function each(list, f) { Array.prototype.forEach.call(list, f); }

  // ---- The far-station choice ----
  var farFilter = document.getElementById("far-filter");
  function chosen() { return farFilter.value; }
  function stationFromAddress() {
    var m = /^#station=(.*)$/.exec(window.location.hash);
    if (!m) return "";
    try { return decodeURIComponent(m[1]); } catch (e) { return ""; }
  }
  function chooseStation(call) {
    var known = Array.prototype.some.call(farFilter.options, function (o) { return o.value === call; });
    farFilter.value = known ? call : "";
  }
  function keepInAddress() {
    var hash = chosen() ? "#station=" + encodeURIComponent(chosen()) : "";
    var url = window.location.href.replace(/#.*$/, "") + hash;
    try { window.history.replaceState(null, "", url); } catch (e) { window.location.hash = hash; }
  }
  function followsChoice(element) {
    var call = element.getAttribute("data-station");
    element.hidden = chosen() !== "" && call !== chosen();
  }

  // ---- The sessions table ----
  var table = document.getElementById("sessions");
  var tbody = table.tBodies[0];
  var allRows = Array.prototype.slice.call(tbody.rows);
  var ordered = allRows.slice();
  var shown = document.getElementById("shown");
  var pager = document.getElementById("pager");
  var sinceFilter = document.getElementById("since-filter");
  var untilFilter = document.getElementById("until-filter");
  var tablePage = 0, everyRow = false;

  function kept(row) {
    var far = chosen(), since = sinceFilter.value, until = untilFilter.value;
    var d = /^[0-9]{4}-/.test(row.cells[0].textContent) ? row.cells[0].textContent.slice(0, 10) : "";
    return (!far || row.cells[1].textContent === far) &&
           (!since || (d && d >= since)) && (!until || (d && d <= until));
  }
  function pagerButton(text, page, current) {
    var b = document.createElement("button");
    b.type = "button";
    b.textContent = text;
    if (current) b.setAttribute("aria-current", "page");
    b.addEventListener("click", function () {
      everyRow = page < 0;
      if (page >= 0) tablePage = page;
      showRows();
    });
    pager.appendChild(b);
  }
  function showRows() {
    table.classList.add("paged");
    var rows = ordered.filter(kept), pages = Math.max(1, Math.ceil(rows.length / pageRows));
    if (tablePage >= pages) tablePage = pages - 1;
    var from = everyRow ? 0 : tablePage * pageRows, to = everyRow ? rows.length : from + pageRows;
    allRows.forEach(function (row) { row.hidden = true; });
    rows.slice(from, to).forEach(function (row) { row.hidden = false; });
    shown.textContent = rows.length + " of " + allRows.length + " sessions";
    pager.textContent = "";
    if (pages < 2) return;
    for (var p = 0; p < pages; ++p) {
      // Every page near this one, and the first and the last.
      if (p === 0 || p === pages - 1 || Math.abs(p - tablePage) <= 2) {
        pagerButton(String(p + 1), p, !everyRow && p === tablePage);
      } else if (p === 1 || p === pages - 2) {
        pager.appendChild(document.createTextNode("\u2026"));
      }
    }
    pagerButton("all", -1, everyRow);
  }
  [sinceFilter, untilFilter].forEach(function (input) {
    input.addEventListener("input", function () { tablePage = 0; showRows(); });
    input.addEventListener("change", function () { tablePage = 0; showRows(); });
  });

  // A cell's key: its data-v when it has one, its number when it reads as one (a time of day or
  // a duration, H:MM:SS and a day after the first, in seconds), else its text.
  function cellKey(row, c) {
    var cell = row.cells[c], v = cell.getAttribute("data-v");
    if (v !== null) return { n: Number(v), t: "" };
    var text = cell.textContent, n = text === "" ? NaN : Number(text);
    var clock = /^([0-9]+):([0-9]{2}):([0-9]{2})(?: \+([0-9]+) d)?$/.exec(text);
    if (clock) n = ((Number(clock[4] || 0) * 24 + Number(clock[1])) * 60 + Number(clock[2])) * 60 + Number(clock[3]);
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
    ordered = keyed.map(function (k) { return k.row; });
    ordered.forEach(function (row) { tbody.appendChild(row); });
    tablePage = 0;
    showRows();
  }
  heads.forEach(function (th, c) {
    th.tabIndex = 0;
    th.className += " sortable";
    th.addEventListener("click", function () { sortBy(c); });
    th.addEventListener("keydown", function (e) {
      if (e.key === "Enter" || e.key === " ") { e.preventDefault(); sortBy(c); }
    });
  });

  // ---- The hour cells ----
  function colourHours() {
    var p = common.palette();
    each(document.querySelectorAll("table.hours tbody tr"), function (row) {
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
  var sessions = data.sessions;
  var endChoice = document.getElementById("end-choice");
  var whiskers = document.getElementById("whiskers");

  // The lines of each chart: with every station, one per far station for the end chosen, the
  // stations past the eleven with the most sessions pooled as "others"; with one station, its
  // end or both.
  function linePlan() {
    var end = Number(endChoice.value), lines = [];
    if (chosen()) {
      var f = data.far.indexOf(chosen());
      (end === 2 ? [0, 1] : [end]).forEach(function (e) {
        lines.push({ label: chosen() + " " + ends[e], end: e, takes: function (s) { return s[1] === f; } });
      });
      return lines;
    }
    var counts = data.far.map(function () { return 0; });
    sessions.forEach(function (s) { ++counts[s[1]]; });
    var ranked = data.far.map(function (call, f) { return f; }).filter(function (f) { return counts[f] > 0; });
    ranked.sort(function (a, b) { return counts[b] - counts[a] || (data.far[a] < data.far[b] ? -1 : 1); });
    var own = ranked.length > mostLines ? ranked.slice(0, mostLines - 1) : ranked;
    var e = end === 2 ? 0 : end;
    own.forEach(function (f) {
      lines.push({ label: data.far[f] + " " + ends[e], end: e, takes: function (s) { return s[1] === f; } });
    });
    if (own.length < ranked.length) {
      var pooled = {};
      ranked.slice(own.length).forEach(function (f) { pooled[f] = true; });
      lines.push({ label: "others " + ends[e], end: e, takes: function (s) { return pooled[s[1]] === true; } });
    }
    return lines;
  }

  // The period whose medians a span of x asks for: a day up to two months, a week up to two
  // years, a month beyond.
  function periodFor(span) { return span <= 62 * day ? "day" : span <= 731 * day ? "week" : "month"; }
  function periodOf(x, period) {
    if (period === "day") { var d0 = Math.floor(x / day) * day; return [d0, d0 + day]; }
    if (period === "week") {
      // 1970-01-01 was a Thursday; weeks begin on Monday.
      var days = Math.floor(x / day), w0 = (days - ((days + 3) % 7 + 7) % 7) * day;
      return [w0, w0 + 7 * day];
    }
    var d = new Date(x * 1000), y = d.getUTCFullYear(), m = d.getUTCMonth();
    return [Date.UTC(y, m, 1) / 1000, Date.UTC(y, m + 1, 1) / 1000];
  }
  function quantile(sorted, p) {
    var at = p * (sorted.length - 1), low = Math.floor(at);
    if (low + 1 >= sorted.length) return sorted[sorted.length - 1];
    return sorted[low] + (sorted[low + 1] - sorted[low]) * (at - low);
  }

  // Per line, its sessions and the median and quartiles of each period that holds some.
  function lineData(lines, q, period) {
    return lines.map(function (line) {
      var mine = sessions.filter(line.takes), groups = {}, keys = [];
      mine.forEach(function (s) {
        var p = periodOf(s[0], period), key = p[0];
        if (!groups[key]) { groups[key] = { span: p, values: [] }; keys.push(key); }
        groups[key].values.push(meanAt(s, q, line.end));
      });
      keys.sort(function (a, b) { return a - b; });
      var medians = keys.map(function (key) {
        var g = groups[key], v = g.values.slice().sort(function (a, b) { return a - b; });
        return { x: (g.span[0] + g.span[1]) / 2, median: quantile(v, 0.5),
                 low: quantile(v, 0.25), high: quantile(v, 0.75) };
      });
      return { line: line, sessions: mine, medians: medians };
    });
  }

  // uPlot's data: the periods' middles of every line on one x, each line's medians on it.
  function chartColumns(lines) {
    var xs = {}, x = [];
    lines.forEach(function (l) { l.medians.forEach(function (m) { xs[m.x] = true; }); });
    Object.keys(xs).forEach(function (k) { x.push(Number(k)); });
    x.sort(function (a, b) { return a - b; });
    var columns = [x];
    lines.forEach(function (l) {
      var at = {}, column = [];
      l.medians.forEach(function (m) { at[m.x] = m.median; });
      x.forEach(function (v) { column.push(at[v] === undefined ? null : at[v]); });
      columns.push(column);
    });
    return columns;
  }

  // The y range of the sessions' points (and whiskers, when shown), a little more on each side.
  function valueRange(lines, q) {
    var lo = Infinity, hi = -Infinity, sd = whiskers.checked;
    lines.forEach(function (l) {
      l.sessions.forEach(function (s) {
        var m = meanAt(s, q, l.line.end), d = sd ? sdAt(s, q, l.line.end) : 0;
        lo = Math.min(lo, m - d);
        hi = Math.max(hi, m + d);
      });
    });
    if (lo > hi) return [0, 1];
    var pad = (hi - lo) * 0.05 || 1;
    return [lo - pad, hi + pad];
  }

  // What the x axis spans at first: every session, and a site of one day that day.
  function fullRange() {
    if (!sessions.length) return [0, day];
    var first = sessions[0][0], last = sessions[sessions.length - 1][0];
    var d0 = Math.floor(first / day) * day, d1 = (Math.floor(last / day) + 1) * day;
    if (d1 - d0 <= 7 * day) return [d0, d1];
    var pad = (last - first) * 0.02;
    return [first - pad, last + pad];
  }

  var charts = [], syncing = false, building = false, period = "day", drawnLines = [];
  var holder = document.getElementById("trends");
  var range = fullRange();

  function faint(colour, alpha) {
    return "color-mix(in srgb, " + colour + " " + Math.round(alpha * 100) + "%, transparent)";
  }

  // Under the lines: each line's band of quartiles, its sessions as faint points, and their
  // whiskers when chosen.
  function drawUnder(u) {
    var ctx = u.ctx, q = u._quantity, ratio = window.devicePixelRatio || 1;
    ctx.save();
    ctx.beginPath();
    ctx.rect(u.bbox.left, u.bbox.top, u.bbox.width, u.bbox.height);
    ctx.clip();
    u._lines.forEach(function (l, k) {
      if (!u.series[k + 1].show) return;
      var colour = u.series[k + 1]._colour;
      if (l.medians.length > 1) {
        ctx.fillStyle = faint(colour, 0.14);
        ctx.beginPath();
        l.medians.forEach(function (m, i) {
          var px = u.valToPos(m.x, "x", true), py = u.valToPos(m.high, "y", true);
          if (i === 0) ctx.moveTo(px, py); else ctx.lineTo(px, py);
        });
        for (var i = l.medians.length - 1; i >= 0; --i)
          ctx.lineTo(u.valToPos(l.medians[i].x, "x", true), u.valToPos(l.medians[i].low, "y", true));
        ctx.closePath();
        ctx.fill();
      }
      // Fainter where the points are many, so that the lines stay in front.
      var alpha = sessions.length > 500 ? 0.2 : 0.35;
      ctx.fillStyle = faint(colour, alpha);
      ctx.strokeStyle = faint(colour, alpha);
      ctx.lineWidth = ratio;
      l.sessions.forEach(function (s) {
        var px = u.valToPos(s[0], "x", true), m = meanAt(s, q, l.line.end);
        ctx.beginPath();
        ctx.arc(px, u.valToPos(m, "y", true), 2.5 * ratio, 0, 2 * Math.PI);
        ctx.fill();
        if (whiskers.checked) {
          var d = sdAt(s, q, l.line.end);
          ctx.beginPath();
          ctx.moveTo(px, u.valToPos(m - d, "y", true));
          ctx.lineTo(px, u.valToPos(m + d, "y", true));
          ctx.stroke();
        }
      });
    });
    ctx.restore();
  }

  // The session of the point nearest to the cursor, within a few pixels, or null.
  function pointAt(u, left, top) {
    var best = null, bestDistance = 12 * 12;
    u._lines.forEach(function (l, k) {
      if (!u.series[k + 1].show) return;
      l.sessions.forEach(function (s) {
        var dx = u.valToPos(s[0], "x") - left, dy = u.valToPos(meanAt(s, u._quantity, l.line.end), "y") - top;
        if (dx * dx + dy * dy < bestDistance) { bestDistance = dx * dx + dy * dy; best = s; }
      });
    });
    return best;
  }

  // Ticks as ISO dates: the year, the month, the day or the time, as fine as their spacing.
  function tickTexts(u, splits, axis, space, step) {
    return splits.map(function (x) {
      var t = startText(x);
      return step < day ? t : step < 28 * day ? t.slice(0, 10) : step < 365 * day ? t.slice(0, 7) : t.slice(0, 4);
    });
  }

  // Draws every chart's lines again for the period that the span shown asks for.
  function refine(min, max) {
    var wanted = periodFor(max - min);
    if (wanted === period) return;
    period = wanted;
    charts.forEach(function (u) {
      u._lines = lineData(drawnLines, u._quantity, period);
      u.setData(chartColumns(u._lines), false);
    });
  }

  function chartOptions(q, size, colours, lines) {
    var quantity = data.quantities[q];
    var series = [{ label: "period", value: function (u, v) { return v == null ? "--" : startText(v); } }];
    lines.forEach(function (l, k) {
      var look = common.seriesLook(k, colours);
      look.points.size = 5;
      series.push({ label: l.line.label, stroke: look.stroke, dash: look.dash, width: 2,
                    points: look.points, spanGaps: true, _colour: look.stroke });
    });
    return {
      width: size.width,
      height: size.height,
      padding: [8, 44, 0, 0],
      tzDate: function (ts) { return uPlot.tzDate(new Date(ts * 1000), "Etc/UTC"); },
      // uPlot's own click handler ends every click on a chart; ours tells a click from a drag.
      cursor: { sync: { key: "linkstat-site", setSeries: false },
                drag: { x: true, y: false, click: function () {} } },
      // The span shown is the page's to set: a new size or new medians keep it.
      scales: { x: { time: true, auto: false, min: range[0], max: range[1] } },
      legend: { live: true, markers: common.legendMarkers },
      series: series,
      axes: [common.axisLook({ space: 90, values: tickTexts }, colours),
             common.axisLook({ label: quantity.unit ? quantity.title + " (" + quantity.unit + ")" : quantity.title,
                               size: 60 }, colours)],
      hooks: {
        drawAxes: [drawUnder],
        setScale: [function (u, key) {
          if (key !== "x" || syncing) return;
          syncing = true;
          charts.forEach(function (other) {
            if (other !== u) other.setScale("x", { min: u.scales.x.min, max: u.scales.x.max });
          });
          if (!building) refine(u.scales.x.min, u.scales.x.max);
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

  function addChart(parent, q, size, colours) {
    var quantity = data.quantities[q];
    var title = quantity.unit ? quantity.title + " (" + quantity.unit + ")" : quantity.title;
    var section = document.createElement("section");
    section.className = "chart";
    var heading = document.createElement("h3");
    heading.textContent = title;
    section.appendChild(heading);
    parent.appendChild(section);
    var lines = lineData(drawnLines, q, period);
    var opts = chartOptions(q, size, colours, lines);
    opts.scales.y = { range: valueRange(lines, q) };
    var u = new uPlot(opts, chartColumns(lines), section);
    u._lines = lines;
    u._quantity = q;
    u.setScale("x", { min: range[0], max: range[1] });
    var pressed = null;
    u.over.addEventListener("mousedown", function (e) { pressed = [e.clientX, e.clientY]; });
    u.over.addEventListener("click", function (e) {
      var dragged = pressed && Math.abs(pressed[0] - e.clientX) + Math.abs(pressed[1] - e.clientY) > 4;
      pressed = null;
      if (dragged) return;
      var rect = u.over.getBoundingClientRect(), s = pointAt(u, e.clientX - rect.left, e.clientY - rect.top);
      if (s) site.open(pageOf(s));
    });
    u.ctx.canvas.setAttribute("role", "img");
    u.ctx.canvas.setAttribute("aria-label", "Chart of " + title + " by session; its numbers are in the table below it.");
    charts.push(u);
    addTable(section, title, q);
  }

  var folded = null, firstDrawn = false;
  function build(size) {
    var started = performance.now();
    building = true;
    charts.forEach(function (u) { u.destroy(); });
    charts.length = 0;
    var open = folded ? folded.open : false;
    holder.textContent = "";
    var colours = common.palette();
    drawnLines = linePlan();
    period = periodFor(range[1] - range[0]);
    folded = document.createElement("details");
    folded.className = "more-trends";
    folded.open = open;
    var summary = document.createElement("summary");
    summary.textContent = data.order.slice(data.lead).map(function (q) {
      return data.quantities[q].title;
    }).join(", ");
    folded.appendChild(summary);
    data.order.forEach(function (q, i) {
      if (i === data.lead) holder.appendChild(folded);
      addChart(i < data.lead ? holder : folded, q, size, colours);
    });
    building = false;
    colourHours();
    body.setAttribute("data-built-ms", String(Math.round(performance.now() - started)));
    if (!firstDrawn) {
      firstDrawn = true;
      // In a task of its own, once the browser has put the canvases into pixels: the time from
      // the page's start until its charts are drawn, for whoever measures the page.
      setTimeout(function () {
        performance.mark("linkstat-drawn");
        body.setAttribute("data-drawn-ms", performance.now().toFixed(1));
      }, 0);
    }
  }

  function resetZoom() {
    range = fullRange();
    charts.forEach(function (u) { u.setScale("x", { min: range[0], max: range[1] }); });
  }
  document.getElementById("reset-zoom").addEventListener("click", resetZoom);

  // Every section follows the choice; the trends are drawn again for it, at the span shown.
  var redraw = null;
  function applyChoice() {
    endChoice.options[2].disabled = !chosen();
    if (!chosen() && endChoice.value === "2") endChoice.value = "0";
    each(document.querySelectorAll("[data-station]:not(tr)"), followsChoice);
    each(document.querySelectorAll("#stations tbody tr"), followsChoice);
    tablePage = 0;
    showRows();
    if (redraw) {
      if (charts.length) range = [charts[0].scales.x.min, charts[0].scales.x.max];
      redraw();
    }
  }
  farFilter.addEventListener("change", function () { keepInAddress(); applyChoice(); });
  window.addEventListener("hashchange", function () { chooseStation(stationFromAddress()); applyChoice(); });
  endChoice.addEventListener("change", function () { if (redraw) redraw(); });
  whiskers.addEventListener("change", function () { if (redraw) redraw(); });

  // The contents bar's links scroll to their sections and leave the address's choice alone.
  each(document.querySelectorAll("#contents a"), function (a) {
    a.addEventListener("click", function (e) {
      var target = document.getElementById(a.getAttribute("href").slice(1));
      if (!target) return;
      e.preventDefault();
      target.scrollIntoView();
    });
  });

  chooseStation(stationFromAddress());
  applyChoice();
  var drawAnew = common.keepCharts(holder, charts, build);
  // How long a new choice takes to draw its charts anew, as data-redrawn-ms.
  redraw = function () {
    var started = performance.now();
    drawAnew();
    body.setAttribute("data-redrawn-ms", (performance.now() - started).toFixed(1));
  };
  // For whoever looks at the page from outside it (the browser tests do).
  window.linkstatCharts = charts;
  site.sessions = sessions;
  site.resetZoom = resetZoom;
  site.period = function () { return period; };
  body.setAttribute("data-charts", String(charts.length));
  body.setAttribute("data-requests", String(performance.getEntriesByType("resource").length));
  body.setAttribute("data-ready", "yes");
})();

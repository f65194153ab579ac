# linkstat.awk: what a user would script in plain awk instead of running
# linkstat: per-station statistics of a CLOVER status log, the .MY and .HIS
# data files, the .sum summary and the seven gnuplot scripts, written into the
# current directory. The benchmark times it against linkstat.
#
#   awk [-v date="DD.MM.YY HH:MM:SS"] -f linkstat.awk LOGNAME

BEGIN {
    # Commas separate fields like blanks do; a CR before the line end becomes
    # one more separator, so no line has to be edited and split again.
    FS = "[ \t,\r]+"
    if (date == "") {
        cmd = "date '+%d.%m.%y %H:%M:%S'"
        cmd | getline date
        close(cmd)
    }
    split("BPSM QPSM 8PSM 8P2A 16P4A 16PSM", modname, " ")
    for (i = 1; i <= 6; i++) modidx[modname[i]] = i
    found = 0
}

/^#/ { next }

{
    len = length($0)
    if (substr($0, len, 1) == "\r") len--
    if (len < 38) next

    if (found < 2) {
        # The first report's station is our own end, the second's the far
        # end; the first report waits until both data files can be headed.
        o = ($1 == "") ? 1 : 0
        if (found == 0) {
            logname = FILENAME
            MY = $(2 + o)
            first = $0
            found = 1
            next
        }
        HS = $(2 + o)
        found = 2
        open_data_files()
        line = $0
        $0 = first
        route()
        $0 = line
    }
    route()
}

function open_data_files(    base, e) {
    # A long name keeps all of it before its last dot, a short one eight characters.
    base = logname
    sub(/\.[^.]*$/, "", base)
    if (length(base) <= 8) base = substr(logname, 1, 8)
    sumfile = base ".sum"
    datafile[1] = base ".MY"
    datafile[2] = base ".HIS"
    printf "#Status data for %s.\r\n", MY > datafile[1]
    printf "#Status data for %s.\r\n", HS > datafile[2]
    for (e = 1; e <= 2; e++) {
        printf "#Input file is [%s].\r\n", logname > datafile[e]
        printf "#Summary date: %s\r\n", date > datafile[e]
        printf "#(ecc = \"XX\" written as \"110\")\r\n\r\n" > datafile[e]
    }
    printf "#H/M/S   mod  b tp SNR df phs ecc pwr\r\n" > datafile[1]
    printf "#H/M/S   mod  b tp SNR df  phs ecc pwr\r\n" > datafile[2]
}

function route(    o, call) {
    o = ($1 == "") ? 1 : 0
    call = $(2 + o)
    if (call == MY) take(1, o)
    if (call == HS) take(2, o)
}

function take(e, o,    t, ecc, v) {
    lines[e]++
    if ($(3 + o) in modidx) modcount[e, modidx[$(3 + o)]]++

    v = int($(4 + o)); s_b[e] += v; q_b[e] += v * v
    v = int($(5 + o)); s_tp[e] += v; q_tp[e] += v * v
    if (v > max_tp[e]) max_tp[e] = v
    v = int($(6 + o)); s_snr[e] += v; q_snr[e] += v * v
    if (v > max_snr[e]) max_snr[e] = v
    v = int($(7 + o)); s_df[e] += v; q_df[e] += v * v
    v = int($(8 + o)); s_phs[e] += v; q_phs[e] += v * v
    v = int($(10 + o)); s_pwr[e] += v; q_pwr[e] += v * v

    ecc = $(9 + o)
    if (ecc == "XX") {
        xx[e]++
        ecc = "110"
    } else {
        v = int(ecc); s_ecc[e] += v; q_ecc[e] += v * v
    }

    t = $(1 + o)
    printf "%s/%s/%s %s %s %s %s %s %s %s %s\r\n", substr(t, 1, 2), substr(t, 3, 2), \
        substr(t, 5, 2), $(3 + o), $(4 + o), $(5 + o), $(6 + o), $(7 + o), \
        $(8 + o), ecc, $(10 + o) > datafile[e]
}

# Sample standard deviation from the sums, in the same order of operations
# as linkstat; rounding can leave a tiny negative for constant data.
function sd(sq, n, a,    d, v) {
    d = n - 1
    v = sq / d - n * a * a / d
    return v < 0 ? 0 : sqrt(v)
}

# printf's fixed-point output, without the minus sign of a value that
# rounds to zero, as linkstat prints it.
function fx(f, x,    s) {
    s = sprintf(f, x)
    if (s ~ /^ *-0\.0*$/) sub(/-/, "", s)
    return s
}

function both(text) {
    printf "%s", text
    gsub(/\n/, "\r\n", text)
    printf "%s", text > sumfile
}

function plural(n) { return n == 1 ? " " : "s" }

function plot(file, title, curves) {
    printf "set pointsize 1\r\nset rmargin 5\r\n" > file
    printf "set timefmt \"%%H/%%M/%%S\"\r\nset xdata time\r\n" > file
    printf "set format x \"%%H/%%M/%%S\"\r\n" > file
    printf "set xlabel \"[input: %s]          time (HH/MM/SS) -->\"\r\n", logname > file
    printf "set title \"%s\"\r\n%s", title, curves > file
}

END {
    if (found == 1) {
        HS = ""
        open_data_files()
    }
    if (found == 0) {
        logname = ARGV[1]
        open_data_files()
    }
    printf "Statistical Summary of CLOVER channel status data:\n\n"
    printf "Statistical Summary of CLOVER status data.\r\n" > sumfile
    printf "Input file is [%s].\r\n", logname > sumfile
    printf "MYcall (\"MY\") = %s; HIScall (\"HS\") = %s.\r\n", MY, HS > sumfile
    printf "Summary date: %s\r\n\r\n", date > sumfile

    n1 = lines[1] + 0; n2 = lines[2] + 0
    ne1 = n1 - xx[1]; ne2 = n2 - xx[2]
    if (n1 < 2 || n2 < 2 || ne1 < 2 || ne2 < 2) {
        printf "Not enough data for statistics.\n"
        exit
    }

    tag[1] = "MY"; tag[2] = "HS"
    for (e = 1; e <= 2; e++) {
        n = lines[e]; ne = n - xx[e]
        a_b[e] = s_b[e] / n;      d_b[e] = sd(q_b[e], n, a_b[e])
        a_tp[e] = s_tp[e] / n;    d_tp[e] = sd(q_tp[e], n, a_tp[e])
        a_snr[e] = s_snr[e] / n;  d_snr[e] = sd(q_snr[e], n, a_snr[e])
        a_df[e] = s_df[e] / n;    d_df[e] = sd(q_df[e], n, a_df[e])
        a_phs[e] = s_phs[e] / n;  d_phs[e] = sd(q_phs[e], n, a_phs[e])
        a_ecc[e] = s_ecc[e] / ne; d_ecc[e] = sd(q_ecc[e], ne, a_ecc[e])
        a_pwr[e] = s_pwr[e] / n;  d_pwr[e] = sd(q_pwr[e], n, a_pwr[e])
    }

    both(sprintf("Number of reports on %s = %d\n", MY, n1))
    both(sprintf("Number of reports on %s = %d\n\n", HS, n2))
    for (e = 1; e <= 2; e++)
        both(sprintf("E(%s_bias) = %s, sd(%s_bias) = %s\n", tag[e], fx("%2.1f", a_b[e]),
            tag[e], fx("%3.2f", d_b[e])))
    for (e = 1; e <= 2; e++)
        both(sprintf("E(%s_tput) = %s cps, sd(%s_tput) = %s cps\n", tag[e],
            fx("%4.2f", a_tp[e]), tag[e], fx("%4.2f", d_tp[e])))
    for (e = 1; e <= 2; e++)
        both(sprintf("E(%s_SNR)  = %s dB, sd(%s_SNR) = %s dB\n", tag[e],
            fx("%4.2f", a_snr[e]), tag[e], fx("%4.2f", d_snr[e])))
    for (e = 1; e <= 2; e++)
        both(sprintf("E(%s_dfrq) = %s Hz, sd(%s_dfrq) = %s Hz\n", tag[e],
            fx("%4.2f", a_df[e]), tag[e], fx("%4.2f", d_df[e])))
    for (e = 1; e <= 2; e++)
        both(sprintf("E(%s_phs)  = %s deg., sd(%s_phs) = %s deg.\n", tag[e],
            fx("%4.2f", a_phs[e]), tag[e], fx("%4.2f", d_phs[e])))
    for (e = 1; e <= 2; e++)
        both(sprintf("E(%s_ecc)  = %s%%, sd(%s_ecc) = %s%%\n", tag[e],
            fx("%4.2f", a_ecc[e]), tag[e], fx("%4.2f", d_ecc[e])))
    for (e = 1; e <= 2; e++)
        both(sprintf("E(%s_pwr)  = %s%%, sd(%s_pwr) = %s%%\n%s", tag[e],
            fx("%4.2f", a_pwr[e]), tag[e], fx("%4.2f", d_pwr[e]), e == 2 ? "\n" : ""))
    both(sprintf("Error correcting capability exceeded %d time%s on MY link\n",
        xx[1], plural(xx[1])))
    both(sprintf("Error correcting capability exceeded %d time%s on HS link\n\n",
        xx[2], plural(xx[2])))
    both(sprintf("maximum \"MY\" throughput = %d cps, maximum \"MY\" SNR = %d dB\n",
        max_tp[1], max_snr[1]))
    both(sprintf("maximum \"HS\" throughput = %d cps, maximum \"HS\" SNR = %d dB\n\n",
        max_tp[2], max_snr[2]))
    both("Modulation counts:\n")
    for (e = 1; e <= 2; e++) {
        text = tag[e] ":"
        for (m = 1; m <= 6; m++) text = text sprintf(" %d %s", modcount[e, m], modname[m])
        both(text "\n")
    }

    f1 = datafile[1]; f2 = datafile[2]
    plot("mysnrtpt.plt", sprintf("%s: E(tpt) = %s cps E(SNR) = %s dB", MY,
        fx("%4.2f", a_tp[1]), fx("%4.2f", a_snr[1])),
        sprintf("plot '%s' using 1:4 title \"tpt\" with linespoints 1 1,'%s' using 1:5 title \"SNR\" with linespoints 3 3", f1, f1))
    plot("hssnrtpt.plt", sprintf("%s: E(tpt) = %s cps E(SNR) = %s dB", HS,
        fx("%4.2f", a_tp[2]), fx("%4.2f", a_snr[2])),
        sprintf("plot '%s' using 1:4 title \"tpt\" with linespoints 1 1,'%s' using 1:5 title \"SNR\" with linespoints 3 3", f2, f2))
    plot("myphsecc.plt", sprintf("%s: E(phs) = %s deg. E(ecc|<= 100) = %s%%", MY,
        fx("%4.2f", a_phs[1]), fx("%4.2f", a_ecc[1])),
        sprintf("plot '%s' using 1:7 title \"phs\" with linespoints 1 1,'%s' using 1:8 title \"ecc\" with linespoints 3 3", f1, f1))
    plot("hsphsecc.plt", sprintf("%s: E(phs) = %s deg. E(ecc|<= 100) = %s%%", HS,
        fx("%4.2f", a_phs[2]), fx("%4.2f", a_ecc[2])),
        sprintf("plot '%s' using 1:7 title \"phs\" with linespoints 1 1,'%s' using 1:8 title \"ecc\" with linespoints 3 3", f2, f2))
    plot("mydfreq.plt", sprintf("%s: E(dfreq) = %s Hz", MY, fx("%4.2f", a_df[1])),
        sprintf("plot '%s' using 1:6 title \"dfreq\" with linespoints 1 1", f1))
    plot("hsdfreq.plt", sprintf("%s: E(dfreq) = %s Hz", HS, fx("%4.2f", a_df[2])),
        sprintf("plot '%s' using 1:6 title \"dfreq\" with linespoints 1 1", f2))
    plot("myhspwr.plt", sprintf("%s: E(pwr) = %s%%   %s: E(pwr) = %s%%.", MY,
        fx("%4.2f", a_pwr[1]), HS, fx("%4.2f", a_pwr[2])),
        sprintf("plot '%s' using 1:9 title \"mypwr\" with linespoints 1 1,'%s' using 1:9 title \"hspwr\" with linespoints 3 3", f1, f2))
}

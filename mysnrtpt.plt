set pointsize 1
set rmargin 5
set timefmt "%H/%M/%S"
set xdata time
set format x "%H/%M/%S"
set xlabel "[input: /tmp/i25o_t/sample.log]          time (HH/MM/SS) -->" noenhanced
set title "DL1ABC: E(tpt) = 96.59 cps E(SNR) = 18.40 dB"
plot '/tmp/i25o_t/sample.l.MY' using 1:4 title "tpt" with linespoints lt 1 pt 1,'/tmp/i25o_t/sample.l.MY' using 1:5 title "SNR" with linespoints lt 3 pt 3
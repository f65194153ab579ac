set pointsize 1
set rmargin 5
set timefmt "%H/%M/%S"
set xdata time
set format x "%H/%M/%S"
set xlabel "[input: /tmp/i25o_t/sample.log]          time (HH/MM/SS) -->" noenhanced
set title "DL1ABC: E(phs) = 9.93 deg. E(ecc|<= 100) = 41.30%"
plot '/tmp/i25o_t/sample.l.MY' using 1:7 title "phs" with linespoints lt 1 pt 1,'/tmp/i25o_t/sample.l.MY' using 1:8 title "ecc" with linespoints lt 3 pt 3
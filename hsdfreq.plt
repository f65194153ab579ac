set pointsize 1
set rmargin 5
set timefmt "%H/%M/%S"
set xdata time
set format x "%H/%M/%S"
set xlabel "[input: /tmp/i25o_t/sample.log]          time (HH/MM/SS) -->" noenhanced
set title "W1XYZ: E(dfreq) = -7.98 Hz"
plot '/tmp/i25o_t/sample.l.HIS' using 1:6 title "dfreq" with linespoints lt 1 pt 1
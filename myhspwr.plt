set pointsize 1
set rmargin 5
set timefmt "%H/%M/%S"
set xdata time
set format x "%H/%M/%S"
set xlabel "[input: /tmp/i25o_t/sample.log]          time (HH/MM/SS) -->" noenhanced
set title "DL1ABC: E(pwr) = 40.44%   W1XYZ: E(pwr) = 52.74%."
plot '/tmp/i25o_t/sample.l.MY' using 1:9 title "mypwr" with linespoints lt 1 pt 1,'/tmp/i25o_t/sample.l.HIS' using 1:9 title "hspwr" with linespoints lt 3 pt 3
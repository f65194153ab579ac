set pointsize 1
set rmargin 5
set timefmt "%H/%M/%S"
set xdata time
set format x "%H/%M/%S"
set xlabel "[input: /tmp/i25o_t/sample.log]          time (HH/MM/SS) -->" noenhanced
set title "W1XYZ: E(phs) = 10.39 deg. E(ecc|<= 100) = 41.17%"
plot '/tmp/i25o_t/sample.l.HIS' using 1:7 title "phs" with linespoints lt 1 pt 1,'/tmp/i25o_t/sample.l.HIS' using 1:8 title "ecc" with linespoints lt 3 pt 3
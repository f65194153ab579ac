set pointsize 1
set rmargin 5
set timefmt "%H/%M/%S"
set xdata time
set format x "%H/%M/%S"
set xlabel "[input: /tmp/i25o_t/sample.log]          time (HH/MM/SS) -->" noenhanced
set title "W1XYZ: E(tpt) = 93.64 cps E(SNR) = 17.74 dB"
plot '/tmp/i25o_t/sample.l.HIS' using 1:4 title "tpt" with linespoints lt 1 pt 1,'/tmp/i25o_t/sample.l.HIS' using 1:5 title "SNR" with linespoints lt 3 pt 3
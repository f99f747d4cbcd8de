# Size against time to installer of every variant of scripts/bench-setup.sh: the median with the
# range of the timed runs. Called with data='plot.dat' and out='FILE.svg'.
set terminal svg size 640,400 dynamic font 'sans,11'
set output out
set xlabel 'setup size (MB)'
set ylabel 'time to installer (ms), median and range'
set key off
set grid
set offsets graph 0.05, graph 0.4, graph 0.15, graph 0.15
label = "sprintf(\"%s, %.2f MB\", strcol(1), $2)"
# Neighbouring variants can have nearly the same size: their labels go above and below by turns.
plot data using 2:3:4:5 with yerrorbars pointtype 7 pointsize 1, \
     data using 2:3:(@label) every 2 with labels offset 1.5,0.8 left, \
     data using 2:3:(@label) every 2::1 with labels offset 1.5,-0.8 left

# Peak memory and CPU time against input size, one line per form, from the rows of
# scripts/bench-scale.sh. Called with data='scale.dat', out='FILE.svg' and forms='1 6 ...'.
set terminal svg size 960,420 dynamic font 'sans,11'
set output out
set multiplot layout 1,2
set logscale xy
set grid
set key top left
set xlabel 'input (MB)'
set ylabel 'peak resident memory (MB)'
pick(column_value, form) = strcol(1) eq form ? column_value : NaN
plot for [form in forms] data using ($2 / 1e6):(pick($6 / 1024, form)) \
    with linespoints title form
set ylabel 'CPU time (s)'
plot for [form in forms] data using ($2 / 1e6):(pick($5, form)) with linespoints title form
unset multiplot

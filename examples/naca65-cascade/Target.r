target.dat
0
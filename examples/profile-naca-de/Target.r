naca.dat
0
thick.dat
1
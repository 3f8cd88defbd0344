camber.dat
1
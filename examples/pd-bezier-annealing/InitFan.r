InterInF.r
0
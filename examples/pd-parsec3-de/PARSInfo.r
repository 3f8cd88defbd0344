InterPAR.r
0
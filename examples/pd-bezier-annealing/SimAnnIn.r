SAdata.r
0
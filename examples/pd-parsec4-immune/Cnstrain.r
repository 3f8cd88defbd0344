InterCon.r
0
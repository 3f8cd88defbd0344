InterDes.r
0
InterDE.r
0
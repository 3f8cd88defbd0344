InterHDE.r
0
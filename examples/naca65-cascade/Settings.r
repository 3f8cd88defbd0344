1
0.04
0.01
spacing free 10 0.3
bezier-range 0.2
polish 1
nose-fold 1
outlet-weight 10

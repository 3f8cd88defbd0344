// Dense LU factorization with partial pivoting and the solution of two
// right-hand sides, for the cascade solver's system.
#pragma once

namespace korvane {

// Factors the N x N column-major matrix a (leading dimension ld) in place,
// two elimination steps per pass over the trailing matrix, and solves
// a x = b for b1 and b2 in place; pivot[0..N-1] receives the interchanges.
// Returns false when a pivot is at most tolerance in size (a singular or nearly
// singular system).
//
// The exact arithmetic keeps this factorization although a blocked one is
// faster from about 140 unknowns on (bench/flow_bench compares them): any
// other order of the operations changes the last digits of every solution,
// and optimizers that follow a line search (Powell's method) then take
// another path. The vector arithmetic uses it below 140 unknowns.
bool FactorAndSolve(double* a, int ld, int N, int* pivot, double* b1, double* b2, double tolerance);

// The same with a blocked factorization, for FlowArithmetic::kVector:
// Eigen's LU with partial pivoting, whose trailing updates are matrix
// products that stay in cache. The same pivot rule and the same test of
// every pivot against tolerance; another order of the operations, so the
// last digits differ.
bool BlockedFactorAndSolve(double* a, int ld, int N, int* pivot, double* b1, double* b2,
                          double tolerance);

// Solves L U x = b for b1 and b2 in place, with the factors of an LU
// factorization in a (unit lower L below the diagonal, U on and above it)
// and the row interchanges already applied to b1 and b2.
void SubstituteTwo(const double* a, int ld, int N, double* b1, double* b2);

}  // namespace korvane

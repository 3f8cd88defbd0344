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
// The solver keeps this factorization although a blocked one is faster from
// about 150 unknowns on (bench/flow_bench compares them): any other order of
// the operations changes the last digits of every solution, and optimizers
// that follow a line search (Powell's method) then take another path.
bool FactorAndSolve(double* a, int ld, int N, int* pivot, double* b1, double* b2, double tolerance);

}  // namespace korvane

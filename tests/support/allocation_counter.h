// Counts the heap allocations of a test program, to show that a piece of
// work makes none: replaces the global operator new and delete, so a test
// program includes it in one file only. ThreadSanitizer brings its own
// operator new and delete, which cannot be replaced, so a ThreadSanitizer
// build does not count (KORVANE_COUNTS_ALLOCATIONS is 0 there).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_THREAD__)
#define KORVANE_COUNTS_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KORVANE_COUNTS_ALLOCATIONS 0
#endif
#endif
#ifndef KORVANE_COUNTS_ALLOCATIONS
#define KORVANE_COUNTS_ALLOCATIONS 1
#endif

namespace korvane::testing {
// Allocations made so far by operator new.
inline std::atomic<long> allocationCount{0};
}  // namespace korvane::testing

#if KORVANE_COUNTS_ALLOCATIONS
void* operator new(std::size_t size) {
  korvane::testing::allocationCount.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// GCC cannot see that the replaced operator new above uses malloc and warns
// about the matching free below.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif  // KORVANE_COUNTS_ALLOCATIONS

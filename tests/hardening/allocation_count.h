#pragma once
// Every allocation of the test program through operator new is counted (see
// allocation_count.cpp), so a session that holds more and more memory shows as live
// allocations that keep growing.

namespace wavelorn::testing {

// Allocations made and not yet freed, since the program started.
long LiveAllocations();

}  // namespace wavelorn::testing

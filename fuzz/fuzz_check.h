#pragma once
// What every fuzz target uses: a check that stops the run with the broken property in
// its report, whatever the build's assertions say.

#include <cstdio>
#include <cstdlib>

namespace wavelorn::fuzz {

inline void Check(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "property broken: %s\n", property);
  std::abort();
}

}  // namespace wavelorn::fuzz

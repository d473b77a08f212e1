// The short paths of the reader, the scanner, the evaluator and the symbol
// table each stand beside the general path that gives the same result, and
// each begins with a test of SHORT_PATHS. A build with RAVLIN_GENERAL_PATHS
// defined (the CMake option of that name) takes the general path everywhere:
// CI compares its outputs with the usual build's (compare-builds), and fuzzes
// both builds.
#pragma once

#ifdef RAVLIN_GENERAL_PATHS
inline constexpr bool SHORT_PATHS = false;
#else
inline constexpr bool SHORT_PATHS = true;
#endif

// How much of a long randomised test to run: a quarter as much in the
// sanitizer build, where every step costs several times as much.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
constexpr int testScale = 1;
#else
constexpr int testScale = 4;
#endif

// How much of a long randomised test to run: a quarter as much in the
// sanitizer build and in a cross build's tests under an emulator
// (CALC_TESTS_EMULATED), where every step costs several times as much.
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(CALC_TESTS_EMULATED)
constexpr int testScale = 1;
#else
constexpr int testScale = 4;
#endif

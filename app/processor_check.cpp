// On 32-bit x86 the program is compiled for SSE2 (see the top-level
// CMakeLists.txt): its numbers need every double and float operation
// rounded as IEEE 754 rounds it, which the x87 unit, holding intermediates
// in 80-bit registers with a wider exponent range, does not. A processor
// without SSE2 (a Pentium III or older) would stop at its first SSE2
// instruction with SIGILL, or worse compute otherwise, so the program
// looks before any code of its own runs: from the executable's preinit
// array, which the C library calls before every constructor. This file is
// compiled without SSE2, and calls nothing but the kernel.
#if defined(__i386__)
#include <cpuid.h>
#include <unistd.h>

namespace {

void refuseWithoutSse2(int, char**, char**)
{
    unsigned eax, ebx, ecx, edx;
    // CPUID leaf 1, EDX bit 26. (A processor without CPUID at all, a 486,
    // has no SSE2 either.)
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) && (edx & bit_SSE2))
        return;
    static const char message[] = "calculator: this processor has no SSE2, which this build of the calculator needs\n";
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, message, sizeof message - 1);
    _exit(1);
}

} // namespace

[[gnu::section(".preinit_array"), gnu::used]] void (*const calculatorProcessorCheck)(int, char**, char**) =
    refuseWithoutSse2;
#endif

// Preloaded (LD_PRELOAD), a swap made at the worst moment: as the program
// asks the dynamic loader for a file, after every check it made, the file
// SWAP_FROM is renamed over SWAP_TO (both from the environment), once. A
// program that loads the file it checked loads it all the same; one that
// loads by name again loads what was put there.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>

extern "C" [[gnu::visibility("default")]] void* dlopen(const char* file, int mode)
{
    static bool swapped = false;
    if (!swapped && file && std::strchr(file, '/')) {
        swapped = true;
        const char* from = std::getenv("SWAP_FROM");
        const char* to = std::getenv("SWAP_TO");
        if (from && to && std::rename(from, to) != 0)
            std::perror("swap_at_load: rename");
    }
    using Open = void* (*)(const char*, int);
    static const auto next = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "dlopen"));
    return next(file, mode);
}

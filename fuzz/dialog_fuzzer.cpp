// libFuzzer harness for the operation dialogs.
//
// The first byte picks a button: its value modulo the number of keys is an
// index into the keypad table (hit-test order, "Add(+)" is 0). The
// remaining bytes are that button's standard input. The dialog runs in
// process, the console reading the bytes and dropping what it writes (a
// console::Redirect), with a fresh read state every time.
//
// With FUZZ_BUTTON=N in the environment the mutator leaves the first byte at
// N, so a run stays on one button.
#include "app/keypad.h"
#include "common/console.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

int forcedButton = -1;

} // namespace

extern "C" size_t LLVMFuzzerMutate(std::uint8_t* data, size_t size, size_t maxSize);

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* s = std::getenv("FUZZ_BUTTON")) {
        char* end = nullptr;
        long n = std::strtol(s, &end, 10);
        if (*s && !*end && n >= 0 && n < keypad::count)
            forcedButton = static_cast<int>(n);
    }
    return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(std::uint8_t* data, size_t size, size_t maxSize, unsigned int)
{
    if (forcedButton < 0)
        return LLVMFuzzerMutate(data, size, maxSize);
    if (maxSize == 0)
        return 0;
    data[0] = static_cast<std::uint8_t>(forcedButton);
    if (maxSize == 1)
        return 1;
    return 1 + LLVMFuzzerMutate(data + 1, size > 0 ? size - 1 : 0, maxSize - 1);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const keypad::Key& key = keypad::keys[data[0] % keypad::count];
    console::Redirect redirect(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1), false);
    key.dialog();
    console::flush();
    return 0;
}

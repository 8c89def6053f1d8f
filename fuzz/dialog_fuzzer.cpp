// libFuzzer harness for the operation dialogs.
//
// The first byte picks a button: its value modulo 36 is an index into the
// keypad table (hit-test order, "Add(+)" is 0, "nCr" is 35). The remaining
// bytes are that button's standard input. The dialog runs in process, with
// std::cin reading the bytes and std::cout writing into a sink; both streams
// get their buffers, states and formats back afterwards.
//
// With FUZZ_BUTTON=N in the environment the mutator leaves the first byte at
// N, so a run stays on one button.
#include "app/keypad.h"
#include "common/console.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <streambuf>

namespace {

// Reads the fuzzer's bytes in place. The get area is never written through:
// putting back a character only moves the read position.
class ByteInput : public std::streambuf {
public:
    ByteInput(const std::uint8_t* data, std::size_t size)
    {
        char* begin = const_cast<char*>(reinterpret_cast<const char*>(data));
        setg(begin, begin, begin + size);
    }
};

// Accepts and forgets everything written to it.
class Sink : public std::streambuf {
protected:
    int_type overflow(int_type c) override
    {
        setp(scratch_, scratch_ + sizeof scratch_);
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }

private:
    char scratch_[256];
};

int forcedButton = -1;

} // namespace

extern "C" size_t LLVMFuzzerMutate(std::uint8_t* data, size_t size, size_t maxSize);

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The dialogs read and write through the program's own console set-up.
    console::start();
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

    static Sink sink;
    ByteInput input(data + 1, size - 1);

    std::ios inFormat(nullptr), outFormat(nullptr);
    inFormat.copyfmt(std::cin);
    outFormat.copyfmt(std::cout);
    std::streambuf* realIn = std::cin.rdbuf(&input);
    std::streambuf* realOut = std::cout.rdbuf(&sink);
    std::cin.clear();
    std::cout.clear();

    key.dialog();
    std::cout.flush();

    std::cin.rdbuf(realIn);
    std::cout.rdbuf(realOut);
    std::cin.copyfmt(inFormat);
    std::cout.copyfmt(outFormat);
    std::cin.clear();
    std::cout.clear();
    return 0;
}

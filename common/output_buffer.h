// The console's output buffer: the program's standard output written to its
// descriptor directly, with the reason of the first write that failed kept
// for the end of the run.
#pragma once

#include <cstddef>
#include <string>

// A buffer of its own rather than a std::streambuf: nothing writes to it
// through a stream, and a stream buffer brings the whole of the C++
// library's locales into the program (a third of the web page's
// WebAssembly, all of it compiled before the keypad can be drawn).
class OutputBuffer {
public:
    // Writes to the descriptor.
    explicit OutputBuffer(int fd);
    // Keeps what is written in memory instead (or drops it, given nullptr):
    // for the tests, the fuzzer and the benchmarks.
    explicit OutputBuffer(std::string* kept);

    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;

    // The errno of the first write that failed, 0 while none has. After a
    // failure nothing more is written: what follows is dropped, and every
    // flush fails.
    int firstError() const { return firstError_; }

    // Where the console makes up to `size` characters (at most the
    // buffer's size): the put position, once the buffer has room for them;
    // then commit() with the end of what it made there.
    char* reserve(std::size_t size)
    {
        if (static_cast<std::size_t>(buffer_ + sizeof buffer_ - next_) < size)
            drain();
        return next_;
    }
    void commit(char* end) { next_ = end; }

    // Fills the buffer and writes it out whenever it is full.
    void put(const char* s, std::size_t n);

    // Writes out what is buffered; false once a write has failed.
    bool flush() { return drain(); }

    static constexpr std::size_t size = 1 << 14;

private:
    bool drain();

    int fd_ = -1;
    std::string* kept_ = nullptr;
    int firstError_ = 0;
    char buffer_[size];
    char* next_ = buffer_;   // the put position
};

// The buffer of the program's standard output, on descriptor 1. Made on the
// first call and never destroyed, so that the check of the output at exit
// finds it whatever the order in which static objects go.
OutputBuffer& standardOutput();

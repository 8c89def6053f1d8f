// The buffer behind std::cout: the program's standard output written to
// its descriptor directly, with the reason of the first write that failed
// kept for the end of the run.
#pragma once

#include <cstddef>
#include <streambuf>

class OutputBuffer : public std::streambuf {
public:
    explicit OutputBuffer(int fd) : fd_(fd) { setp(buffer_, buffer_ + sizeof buffer_); }

    // The errno of the first write that failed, 0 while none has.
    int firstError() const { return firstError_; }

    // For the console's writers, which make their characters in place: the
    // put position when n characters fit before the end of the buffer,
    // else nullptr; then the end of what was made there.
    char* room(std::ptrdiff_t n) { return epptr() - pptr() >= n ? pptr() : nullptr; }
    void made(char* end) { pbump(static_cast<int>(end - pptr())); }

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

private:
    bool drain();

    int fd_;
    int firstError_ = 0;
    char buffer_[8192];
};

// The buffer console::start gives std::cout, on descriptor 1. Made on the
// first call and never destroyed: the library flushes std::cout once more
// after the program's static objects are gone.
OutputBuffer& standardOutput();

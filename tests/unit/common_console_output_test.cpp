// The console's output: the buffer of standard output (what reaches the
// descriptor and when, the first write error kept and nothing written
// after it), and console::number and text, whose characters must be the
// standard stream's, through standard output itself (descriptor 1 on a
// temporary file for the length of a test) and through a Redirect.
#include "common/console.h"
#include "common/output_buffer.h"
#include "tests/unit/test_scale.h"

#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// Everything available at the descriptor, without waiting.
std::string drainPipe(int fd)
{
    std::string got;
    char chunk[4096];
    ssize_t n;
    while ((n = read(fd, chunk, sizeof chunk)) > 0)
        got.append(chunk, static_cast<std::size_t>(n));
    return got;
}

struct Pipe {
    int ends[2];
    Pipe()
    {
        EXPECT_EQ(pipe(ends), 0);
        fcntl(ends[0], F_SETFL, O_NONBLOCK);
        fcntl(ends[1], F_SETPIPE_SZ, 1 << 20);
    }
    ~Pipe()
    {
        close(ends[0]);
        close(ends[1]);
    }
};

constexpr std::size_t size = OutputBuffer::size;

TEST(OutputBuffer, WritesAtEachFlushAndWhenFull)
{
    Pipe p;
    OutputBuffer buffer(p.ends[1]);
    const std::string line(100, 'a');
    buffer.put(line.data(), line.size());
    EXPECT_EQ(drainPipe(p.ends[0]), "");
    EXPECT_TRUE(buffer.flush());
    EXPECT_EQ(drainPipe(p.ends[0]), line);
    EXPECT_TRUE(buffer.flush());
    EXPECT_EQ(drainPipe(p.ends[0]), "");

    // A buffer's worth stays until one more character comes.
    const std::string full(size, 'b');
    buffer.put(full.data(), full.size());
    EXPECT_EQ(drainPipe(p.ends[0]), "");
    buffer.put("c", 1);
    EXPECT_EQ(drainPipe(p.ends[0]), full);

    // Longer than the buffer: written out a buffer's worth at a time.
    const std::string longer(3 * size + 5, 'd');
    buffer.put(longer.data(), longer.size());
    std::string written = "c";
    written.append(longer, 0, 3 * size - 1);
    EXPECT_EQ(drainPipe(p.ends[0]), written);
    EXPECT_TRUE(buffer.flush());
    EXPECT_EQ(drainPipe(p.ends[0]), longer.substr(3 * size - 1));

    // Made in place: written out first when it has no room.
    buffer.put(full.data(), size - 3);
    char* at = buffer.reserve(3);
    std::memcpy(at, "xyz", 3);
    buffer.commit(at + 3);
    EXPECT_EQ(drainPipe(p.ends[0]), "");
    at = buffer.reserve(2);
    EXPECT_EQ(drainPipe(p.ends[0]), full.substr(0, size - 3) + "xyz");
    buffer.commit(at);
    EXPECT_EQ(buffer.firstError(), 0);
}

// The first failure's reason is kept; what could not be written is
// dropped, and so is everything after it, even when the descriptor would
// take it again; every flush after it fails.
TEST(OutputBuffer, KeepsTheFirstWriteErrorAndWritesNothingMore)
{
    const int fd = open("/dev/full", O_WRONLY);
    ASSERT_GE(fd, 0);
    OutputBuffer buffer(fd);
    buffer.put("lost", 4);
    EXPECT_FALSE(buffer.flush());
    EXPECT_EQ(buffer.firstError(), ENOSPC);

    // The same descriptor number, now open for reading only: EBADF, but the
    // reason kept is the first.
    const int readOnly = open("/dev/null", O_RDONLY);
    ASSERT_GE(readOnly, 0);
    dup2(readOnly, fd);
    close(readOnly);
    buffer.put("also lost", 9);
    EXPECT_FALSE(buffer.flush());
    EXPECT_EQ(buffer.firstError(), ENOSPC);

    // A pipe there: nothing more arrives.
    Pipe p;
    dup2(p.ends[1], fd);
    const std::string more(3 * size, 'm');
    buffer.put(more.data(), more.size());
    EXPECT_FALSE(buffer.flush());
    EXPECT_EQ(drainPipe(p.ends[0]), "");
    EXPECT_EQ(buffer.firstError(), ENOSPC);
    close(fd);
}

TEST(OutputBuffer, KeptInMemoryOrDropped)
{
    std::string kept;
    OutputBuffer memory(&kept);
    const std::string text(2 * size + 7, 'k');
    memory.put(text.data(), text.size());
    EXPECT_EQ(kept, text.substr(0, 2 * size));
    EXPECT_TRUE(memory.flush());
    EXPECT_EQ(kept, text);

    OutputBuffer dropped(nullptr);
    dropped.put(text.data(), text.size());
    EXPECT_TRUE(dropped.flush());
    EXPECT_EQ(dropped.firstError(), 0);
}

// For one test: descriptor 1 on a temporary file, with the console writing
// to standard output as the calculator has it.
class OnStandardOutput {
public:
    OnStandardOutput()
    {
        console::flush();
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        file_ = std::tmpfile();
        dup2(fileno(file_), STDOUT_FILENO);
    }
    ~OnStandardOutput()
    {
        console::flush();
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
        std::fclose(file_);
    }
    // What has reached the file since the last call.
    std::string written()
    {
        console::flush();
        std::string all;
        char chunk[4096];
        ssize_t n;
        while ((n = pread(fileno(file_), chunk, sizeof chunk, static_cast<off_t>(read_ + all.size()))) > 0)
            all.append(chunk, static_cast<std::size_t>(n));
        read_ += all.size();
        return all;
    }

private:
    int saved_;
    std::FILE* file_;
    std::size_t read_ = 0;
};

// A value as a dialog may write it, or an edge.
double someValue(std::mt19937_64& random)
{
    using D = std::numeric_limits<double>;
    const double edges[] = {0.0, -0.0, 1.0, D::infinity(), -D::infinity(), D::quiet_NaN(), -D::quiet_NaN(),
                            D::max(), D::denorm_min(), 1e-5, 99999.95, 999999.5, 1e6, 0.0001};
    switch (random() % 4) {
    case 0:
        return edges[random() % std::size(edges)];
    case 1:
        return std::bit_cast<double>(random());
    default:
        return static_cast<double>(static_cast<float>(static_cast<int>(random() % 20001) - 10000) / 7.0f);
    }
}

// Numbers, floats, ints and text, and what the standard stream writes for
// them in its default format (with "nan" for every not-a-number).
struct Written {
    std::string expected;
    void operator()(std::mt19937_64& random, int i)
    {
        std::ostringstream out;
        const double d = someValue(random);
        const float f = static_cast<float>(someValue(random));
        const int n = static_cast<int>(static_cast<std::uint32_t>(random()));
        console::number(d);
        console::text(" ");
        console::number(f);
        console::text('\t');
        console::number(n);
        if (i % 10 == 9)
            console::endline();
        else
            console::text(";");
        if (d != d)
            out << "nan";
        else
            out << d;
        out << ' ';
        if (f != f)
            out << "nan";
        else
            out << static_cast<double>(f);
        out << '\t' << n << (i % 10 == 9 ? "\n" : ";");
        expected += out.str();
    }
};

TEST(ConsoleOutput, TheStreamsBytesOnStandardOutput)
{
    OnStandardOutput out;
    std::mt19937_64 random(10);
    Written written;
    for (int i = 0; i < 20'000 * testScale; ++i)
        written(random, i);
    EXPECT_TRUE(out.written() == written.expected);
}

TEST(ConsoleOutput, TheStreamsBytesThroughARedirect)
{
    std::mt19937_64 random(11);
    Written written;
    console::Redirect redirect;
    for (int i = 0; i < 20'000 * testScale; ++i)
        written(random, i);
    console::line("the end");
    EXPECT_TRUE(redirect.output() == written.expected + "the end\n");
    EXPECT_EQ(redirect.output(), "");
}

// Text of every length, the buffer's size and more included, at every
// place in the buffer.
TEST(ConsoleOutput, TextOfEveryLength)
{
    std::mt19937_64 random(12);
    std::string expected;
    console::Redirect redirect;
    for (std::size_t n : {std::size_t(0), std::size_t(1), std::size_t(2), std::size_t(15), std::size_t(16),
                          std::size_t(17), size - 1, size, size + 1, 3 * size + 2}) {
        for (int round = 0; round < 5; ++round) {
            std::string text(n, ' ');
            for (char& c : text)
                c = static_cast<char>('a' + random() % 26);
            console::text(text);
            console::number(round);
            expected += text + std::to_string(round);
        }
    }
    EXPECT_TRUE(redirect.output() == expected);
}

// A device that takes nothing: the error is the first write's, and the
// console goes on writing without a fault. In a process of its own, since
// standard output writes nothing more after a failure.
TEST(ConsoleOutput, ToAFullDevice)
{
    EXPECT_EXIT(
        {
            const int fd = open("/dev/full", O_WRONLY);
            dup2(fd, STDOUT_FILENO);
            for (int i = 0; i < 20'000; ++i) {
                console::number(i * 0.5);
                console::text(" ");
            }
            console::flush();
            std::_Exit(console::writeError() == ENOSPC ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace

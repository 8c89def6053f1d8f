// The console's output: the buffer std::cout writes through (what reaches
// the descriptor and when, the first write error kept), and
// console::numbers against number and text, whose characters it makes in
// place. Writes through the program's own buffer go to a temporary file
// put on descriptor 1 for the length of a test.
#include "common/console.h"
#include "common/output_buffer.h"
#include "tests/unit/test_scale.h"

#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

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

TEST(OutputBuffer, WritesAtEachFlushAndWhenFull)
{
    Pipe p;
    OutputBuffer buffer(p.ends[1]);
    const std::string line(100, 'a');
    EXPECT_EQ(buffer.sputn(line.data(), 100), 100);
    EXPECT_EQ(drainPipe(p.ends[0]), "");
    EXPECT_EQ(buffer.pubsync(), 0);
    EXPECT_EQ(drainPipe(p.ends[0]), line);
    EXPECT_EQ(buffer.pubsync(), 0);
    EXPECT_EQ(drainPipe(p.ends[0]), "");

    // A buffer's worth stays until one more character comes.
    const std::string full(8192, 'b');
    EXPECT_EQ(buffer.sputn(full.data(), 8192), 8192);
    EXPECT_EQ(drainPipe(p.ends[0]), "");
    EXPECT_EQ(buffer.sputc('c'), 'c');
    EXPECT_EQ(drainPipe(p.ends[0]), full);

    // Longer than the buffer: written out a buffer's worth at a time.
    const std::string longer(3 * 8192 + 5, 'd');
    EXPECT_EQ(buffer.sputn(longer.data(), static_cast<std::streamsize>(longer.size())),
              static_cast<std::streamsize>(longer.size()));
    EXPECT_EQ(drainPipe(p.ends[0]), "c" + longer.substr(0, 3 * 8192 - 1));
    EXPECT_EQ(buffer.pubsync(), 0);
    EXPECT_EQ(drainPipe(p.ends[0]), longer.substr(3 * 8192 - 1));
    EXPECT_EQ(buffer.firstError(), 0);
}

// The first failure's reason is kept whatever fails later; what could not
// be written is dropped, and what comes after it is written once the
// descriptor takes it again.
TEST(OutputBuffer, KeepsTheFirstWriteError)
{
    const int fd = open("/dev/full", O_WRONLY);
    ASSERT_GE(fd, 0);
    OutputBuffer buffer(fd);
    EXPECT_EQ(buffer.sputn("lost", 4), 4);
    EXPECT_EQ(buffer.pubsync(), -1);
    EXPECT_EQ(buffer.firstError(), ENOSPC);

    // The same descriptor number, now open for reading only: EBADF.
    const int readOnly = open("/dev/null", O_RDONLY);
    ASSERT_GE(readOnly, 0);
    dup2(readOnly, fd);
    close(readOnly);
    EXPECT_EQ(buffer.sputn("also lost", 9), 9);
    EXPECT_EQ(buffer.pubsync(), -1);
    EXPECT_EQ(buffer.firstError(), ENOSPC);

    // A pipe there: only what came after the failures arrives.
    Pipe p;
    dup2(p.ends[1], fd);
    EXPECT_EQ(buffer.sputn("kept", 4), 4);
    EXPECT_EQ(buffer.pubsync(), 0);
    EXPECT_EQ(drainPipe(p.ends[0]), "kept");
    EXPECT_EQ(buffer.firstError(), ENOSPC);
    close(fd);
}

TEST(OutputBuffer, FullBufferOnAFailingDescriptor)
{
    const int fd = open("/dev/full", O_WRONLY);
    ASSERT_GE(fd, 0);
    OutputBuffer buffer(fd);
    const std::string text(3 * 8192, 'x');
    EXPECT_EQ(buffer.sputn(text.data(), static_cast<std::streamsize>(text.size())), 8192);
    EXPECT_EQ(buffer.firstError(), ENOSPC);
    close(fd);
}

// For one test: descriptor 1 on a temporary file and std::cout on the
// program's own buffer, as the calculator has them.
class OnStandardOutput {
public:
    OnStandardOutput()
    {
        console::start();
        std::cout.flush();
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        std::FILE* file = std::tmpfile();
        file_ = file;
        dup2(fileno(file), STDOUT_FILENO);
        savedBuffer_ = std::cout.rdbuf(&standardOutput());
        std::cout.clear();
    }
    ~OnStandardOutput()
    {
        std::cout.flush();
        std::cout.clear();
        std::cout.copyfmt(std::ios(nullptr));
        std::cout.rdbuf(savedBuffer_);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
        std::fclose(file_);
    }
    // What has reached the file since the last call.
    std::string written()
    {
        std::cout.flush();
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
    std::streambuf* savedBuffer_;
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

// number through the program's buffer: the stream's own characters.
TEST(ConsoleOutput, NumbersInPlaceAreTheStreamsBytes)
{
    OnStandardOutput out;
    std::mt19937_64 random(10);
    std::ostringstream expected;
    for (int i = 0; i < 20'000 * testScale; ++i) {
        const double d = someValue(random);
        const int n = static_cast<int>(static_cast<std::uint32_t>(random()));
        console::number(d);
        console::text(" ");
        console::number(n);
        console::text(i % 10 == 9 ? "\n" : ";");
        if (d != d)
            expected << "nan";
        else
            expected << d;
        expected << ' ' << n << (i % 10 == 9 ? "\n" : ";");
    }
    EXPECT_TRUE(out.written() == expected.str());
}

// One way of setting std::cout up before a row is written.
struct Format {
    const char* name;
    void (*apply)();
};

const Format formats[] = {
    {"default", [] {}},
    {"precision 3", [] { std::cout.precision(3); }},
    {"showpos", [] { std::cout.setf(std::ios_base::showpos); }},
    {"fixed", [] { std::cout.setf(std::ios_base::fixed, std::ios_base::floatfield); }},
    {"hex", [] { std::cout.setf(std::ios_base::hex, std::ios_base::basefield); }},
    {"width 9", [] { std::cout.width(9); }},
    {"unitbuf", [] { std::cout.setf(std::ios_base::unitbuf); }},
    {"tied", [] { std::cout.tie(&std::clog); }},
    {"failed", [] { std::cout.setstate(std::ios_base::failbit); }},
};

// number and text through the program's buffer, in every format, against
// the stream's own `std::cout << v` and `std::cout << s` through the same
// buffer: the same characters and the same state. (Not-a-numbers left out:
// the stream writes "-nan" for some, number "nan" for all.)
TEST(ConsoleOutput, InPlaceAsTheStreamWrites)
{
    std::mt19937_64 random(13);
    for (const Format& format : formats) {
        std::vector<double> values;
        while (values.size() < 3000) {
            const double v = someValue(random);
            if (v == v)
                values.push_back(v);
        }
        std::string text[2];
        int state[2];
        for (bool stream : {false, true}) {
            OnStandardOutput out;
            format.apply();
            for (std::size_t i = 0; i < values.size(); ++i) {
                const int n = static_cast<int>(i * 2654435761u);
                if (stream) {
                    std::cout << values[i] << " " << n << ";";
                } else {
                    console::number(values[i]);
                    console::text(" ");
                    console::number(n);
                    console::text(";");
                }
            }
            state[stream] = static_cast<int>(std::cout.rdstate());
            std::cout.tie(nullptr);
            std::cout.clear();
            text[stream] = out.written();
        }
        EXPECT_EQ(state[0], state[1]) << format.name;
        EXPECT_TRUE(text[0] == text[1]) << format.name << ": console wrote " << text[0].substr(0, 60)
                                        << "..., the stream " << text[1].substr(0, 60) << "...";
    }
}

template <typename T>
std::vector<T> someRow(std::mt19937_64& random, std::size_t n)
{
    std::vector<T> row(n);
    for (T& v : row) {
        if constexpr (std::is_same_v<T, int>)
            v = static_cast<int>(static_cast<std::uint32_t>(random()));
        else
            v = static_cast<T>(someValue(random));
    }
    return row;
}

// Rows written by numbers, against the same values written by number and
// text one after the other, in every format, with separators of every
// length, and rows that fill the buffer at every point: the same
// characters, the same state of std::cout after.
template <typename T>
void compareRows(bool inPlace)
{
    std::mt19937_64 random(11);
    const std::string separators[] = {"", " ", "\t", "; ", std::string(40, '-'), std::string(9000, '=')};
    for (const Format& format : formats) {
        for (const std::string& after : separators) {
            for (int round = 0; round < 6 * testScale; ++round) {
                const std::vector<T> row = someRow<T>(random, random() % (after.size() > 100 ? 5 : 700));
                std::string text[2];
                int state[2];
                for (bool rows : {false, true}) {
                    std::ostringstream memory;
                    OnStandardOutput* file = inPlace ? new OnStandardOutput : nullptr;
                    std::streambuf* saved = inPlace ? nullptr : std::cout.rdbuf(memory.rdbuf());
                    // Something before the row, so that it starts at another
                    // place in the buffer each round.
                    console::text(std::string(static_cast<std::size_t>(round * 1361 % 8192), '.'));
                    format.apply();
                    if (rows) {
                        console::numbers(std::span<const T>(row), after);
                    } else {
                        for (T v : row) {
                            console::number(v);
                            console::text(after);
                        }
                    }
                    state[rows] = static_cast<int>(std::cout.rdstate());
                    std::cout.tie(nullptr);
                    std::cout.clear();
                    if (inPlace) {
                        text[rows] = file->written();
                        delete file;
                    } else {
                        std::cout.rdbuf(saved);
                        std::cout.copyfmt(std::ios(nullptr));
                        text[rows] = memory.str();
                    }
                }
                ASSERT_EQ(state[1], state[0]) << format.name << ", after \"" << after.substr(0, 5) << "\"";
                ASSERT_TRUE(text[1] == text[0]) << format.name << ", after \"" << after.substr(0, 5) << "\", "
                                                << row.size() << " values; numbers wrote " << text[1].size()
                                                << " characters, number and text " << text[0].size();
            }
        }
    }
}

TEST(ConsoleOutput, RowsInPlace)
{
    compareRows<float>(true);
    compareRows<double>(true);
    compareRows<int>(true);
}

TEST(ConsoleOutput, RowsThroughAnotherBuffer)
{
    compareRows<float>(false);
    compareRows<double>(false);
    compareRows<int>(false);
}

// A buffer that takes no more: numbers stops where number and text stop,
// with std::cout bad.
TEST(ConsoleOutput, RowsToAFullDevice)
{
    const int fd = open("/dev/full", O_WRONLY);
    ASSERT_GE(fd, 0);
    std::mt19937_64 random(12);
    const std::vector<float> row = someRow<float>(random, 3000);
    int state[2];
    for (bool rows : {false, true}) {
        OnStandardOutput out;
        dup2(fd, STDOUT_FILENO);
        if (rows) {
            console::numbers(std::span<const float>(row), " ");
        } else {
            for (float v : row) {
                console::number(v);
                console::text(" ");
            }
        }
        state[rows] = static_cast<int>(std::cout.rdstate());
    }
    close(fd);
    EXPECT_EQ(state[1], state[0]);
    EXPECT_TRUE(state[0] & std::ios_base::badbit);
    EXPECT_EQ(standardOutput().firstError(), ENOSPC);
}

} // namespace

// The terminal's bytes as keys and mouse reports: every key the keypad
// knows in every form a terminal sends it, the two kinds of report, and
// what is cut off or broken, which must never swallow what follows.
#include "platform/terminal/input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using termkit::Event;
using termkit::KeySequence;
using termkit::MouseReport;
using Key = canvas::Key;
using Kind = Event::Kind;

// Everything the bytes hold, as the keypad takes them: one event after the
// other until the rest is incomplete; then, complete, the rest as it is
// taken once the terminal has been quiet.
std::vector<Event> events(std::string_view bytes, const std::vector<KeySequence>& own = {})
{
    std::vector<Event> all;
    // Each pass takes one event off the front, so the order of the results is the order of the
    // bytes. The loop ends once nothing is left or the decoder breaks its promise about lengths.
    while (!bytes.empty()) {
        Event e = termkit::decode(bytes, own, false);
        // The last argument says whether the terminal has gone quiet. A lone "\x1b" is first
        // Incomplete, and asked again with true it becomes Escape; asking with true at once would
        // hide that first answer.
        if (e.kind == Kind::Incomplete)
            e = termkit::decode(bytes, own, true);
        EXPECT_NE(e.kind, Kind::Incomplete);
        EXPECT_GE(e.length, 1u);
        EXPECT_LE(e.length, bytes.size());
        // The expectations above record a failure but do not stop the test. Without this break a
        // length of 0 would loop forever, and a length past the end would make remove_prefix
        // undefined.
        if (e.kind == Kind::Incomplete || e.length == 0 || e.length > bytes.size())
            break;
        all.push_back(e);
        bytes.remove_prefix(e.length);
    }
    return all;
}

// One event per line: "Tab", "Character a", "press 4,6", "release 4,6",
// "mouse 64 at 1,1", "ignored 3".
std::string describe(const Event& e)
{
    // Indexed by the numeric value of the key, so the names must stay in the order of the
    // enumerators of canvas::Key.
    static const char* const names[] = {"NoKey", "Tab", "BackTab", "Left", "Right", "Up", "Down",
                                        "Enter", "Space", "Escape", "Character"};
    switch (e.kind) {
    case Kind::Incomplete:
        return "incomplete";
    // The length is part of the text so that a case also pins how many bytes were dropped, not
    // just that some were.
    case Kind::Ignored:
        return "ignored " + std::to_string(e.length);
    case Kind::Key:
        return e.key == Key::Character ? std::string("Character ") + e.character
                                       : names[static_cast<int>(e.key)];
    case Kind::Mouse: {
        // Columns and rows are printed as the report holds them, counted from 0: "\x1b[<0;5;7M"
        // comes out as "press 4,6".
        const MouseReport& m = e.mouse;
        std::string at = std::to_string(m.col) + "," + std::to_string(m.row) + (m.x10 ? " x10" : "");
        // Release is tested before the button, so a release is described without its button
        // number.
        if (m.release)
            return "release " + at;
        return m.leftPress() ? "press " + at : "mouse " + std::to_string(m.button) + " at " + at;
    }
    }
    return "?";
}

std::vector<std::string> described(std::string_view bytes, const std::vector<KeySequence>& own = {})
{
    std::vector<std::string> out;
    for (const Event& e : events(bytes, own))
        out.push_back(describe(e));
    return out;
}

// The name becomes part of the test's name, so it must be unique and made of letters and digits.
// The bytes are a std::string because a case may be built at run time or given an explicit length.
struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> expected;
};

// ESC [, parameters (digits and semicolons) to make length bytes with the
// final byte, then that final byte.
std::string controlSequenceOf(std::size_t length, char final = '~')
{
    std::string bytes = "\x1b[";
    while (bytes.size() + 1 < length)
        bytes += bytes.size() % 2 ? ';' : '1';
    return bytes + final;
}

// Builds a report in the older three-byte form from a column and row counted from 0. Column 4 is
// sent as 33 + 4 = 37, and 222 is the largest that fits, as 33 + 222 = 255. Button 3 stands for a
// release.
std::string x10(int button, int col, int row)
{
    return std::string("\x1b[M") + static_cast<char>(32 + button) + static_cast<char>(33 + col) +
           static_cast<char>(33 + row);
}

const Case cases[] = {
    {"Tab", "\t", {"Tab"}},
    {"EnterAsReturn", "\r", {"Enter"}},
    {"EnterAsLineFeed", "\n", {"Enter"}},
    {"EnterOfTheKeypadsApplicationMode", "\x1bOM", {"Enter"}},
    {"Space", " ", {"Space"}},
    {"Printable", "aZ~!", {"Character a", "Character Z", "Character ~", "Character !"}},
    {"OtherBytesIgnored", std::string("\x04\x7f\x01\x80\xc3\xa9", 6),
     {"ignored 1", "ignored 1", "ignored 1", "ignored 1", "ignored 1", "ignored 1"}},
    {"ShiftTab", "\x1b[Z", {"BackTab"}},
    {"ArrowsInNormalCursorMode", "\x1b[A\x1b[B\x1b[C\x1b[D", {"Up", "Down", "Right", "Left"}},
    {"ArrowsInApplicationCursorMode", "\x1bOA\x1bOB\x1bOC\x1bOD", {"Up", "Down", "Right", "Left"}},
    {"ArrowsWithModifiers", "\x1b[1;2A\x1b[1;5D", {"Up", "Left"}},
    {"EscapeAlone", "\x1b", {"Escape"}},
    {"EscapeTwice", "\x1b\x1b", {"Escape", "Escape"}},
    {"EscapeThenTab", "\x1b\t", {"Escape", "Tab"}},
    {"AltAndALetterIgnored", "\x1b" "a", {"ignored 2"}},
    {"FunctionKeysIgnoredWhole", "\x1b[15~\x1bOP\x1b[[A", {"ignored 5", "ignored 3", "ignored 4"}},
    {"SgrPress", "\x1b[<0;5;7M", {"press 4,6"}},
    {"SgrRelease", "\x1b[<0;5;7m", {"release 4,6"}},
    {"SgrPastX10sReach", "\x1b[<0;300;250M", {"press 299,249"}},
    {"SgrOtherButtonsAndWheel", "\x1b[<1;2;2M\x1b[<64;2;2M\x1b[<32;2;2M",
     {"mouse 1 at 1,1", "mouse 64 at 1,1", "mouse 32 at 1,1"}},
    {"SgrPressWithShift", "\x1b[<4;2;3M", {"press 1,2"}},
    {"X10Press", x10(0, 4, 6), {"press 4,6 x10"}},
    {"X10Release", x10(3, 4, 6), {"release 4,6 x10"}},
    {"X10HighBytes", x10(0, 222, 222), {"press 222,222 x10"}},
    // Broken and cut-off reports: dropped, and the press after them taken.
    {"X10CutOffBeforeAPress", "\x1b[M" + x10(0, 9, 9), {"ignored 3", "press 9,9 x10"}},
    {"X10CutOffAtTheEnd", "\x1b[M!", {"ignored 4"}},
    {"X10CutOffAlone", "\x1b[M", {"ignored 3"}},
    {"SgrCutOffBeforeAPress", "\x1b[<0;5;5\x1b[<0;10;10M", {"ignored 8", "press 9,9"}},
    {"SgrCutOffAtTheEnd", "\x1b[<0;5;5", {"ignored 8"}},
    {"SgrOutOfRange", "\x1b[<0;0;0M\x1b[<0;1;0M\x1b[<0;0;1M", {"ignored 9", "ignored 9", "ignored 9"}},
    {"SgrOutOfRangeBeforeAPress", "\x1b[<0;0;0M\x1b[<0;3;4M", {"ignored 9", "press 2,3"}},
    {"X10OutOfRange", std::string("\x1b[M\x20\x20\x21", 6) + x10(0, 1, 1), {"ignored 6", "press 1,1 x10"}},
    {"SgrTooManyDigits", "\x1b[<0;1234567;1M", {"ignored 15"}},
    {"SgrEndedByAnotherLetter", "\x1b[<0;5xa", {"ignored 7", "Character a"}},
    {"ControlSequenceBrokenByAControlByte", "\x1b[12\t", {"ignored 4", "Tab"}},
    {"ControlSequenceCutOff", "\x1b[", {"ignored 2"}},
    // At most 64 bytes make a sequence, taken whole; one byte more and the
    // first 64 are dropped as no key, the rest taken as it comes.
    {"ControlSequenceOf64Bytes", controlSequenceOf(64) + "\t", {"ignored 64", "Tab"}},
    {"ControlSequenceOf65Bytes", controlSequenceOf(65, 'q'), {"ignored 64", "Character q"}},
    {"KeysBetweenReports", "\t\x1b[<0;1;1Mq\x1b[<0;1;1m ", {"Tab", "press 0,0", "Character q", "release 0,0", "Space"}},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case. It
// shows a parameter by its name instead of a dump of the object.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

class Decoding : public ::testing::TestWithParam<Case> {};

TEST_P(Decoding, TakesEveryByteAsItComes)
{
    const Case& c = GetParam();
    EXPECT_EQ(described(c.bytes), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Bytes, Decoding, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Until the terminal has been quiet, the start of a sequence waits for the
// rest: it is not taken as Escape and a cut-off report is not dropped.
TEST(DecodingIncomplete, WaitsForTheRest)
{
    // The list holds beginnings of plain keys, of both kinds of report and of longer sequences;
    // "\x1b[M!!" still lacks the last of its three bytes.
    for (std::string bytes : {"\x1b", "\x1b[", "\x1bO", "\x1b[M", "\x1b[M!", "\x1b[M!!", "\x1b[<", "\x1b[<0;5",
                              "\x1b[<0;5;5", "\x1b[1;2", "\x1b[["}) {
        Event e = termkit::decode(bytes, {}, false);
        // The message leaves out the leading escape byte, which could otherwise act on the
        // terminal showing the failure.
        EXPECT_EQ(e.kind, Kind::Incomplete) << describe(e) << " for " << bytes.substr(1);
    }
}

// The start of a sequence waits for the rest up to 63 bytes; at 64 it can
// be no key, whatever follows, and is dropped at once.
TEST(DecodingIncomplete, WaitsNoLongerThanASequenceCanBe)
{
    const std::string whole = controlSequenceOf(66);
    EXPECT_EQ(termkit::decode(whole.substr(0, 63), {}, false).kind, Kind::Incomplete);
    Event e = termkit::decode(whole.substr(0, 64), {}, false);
    EXPECT_EQ(describe(e), "ignored 64");
}

// Sequences of the terminal's own description come first, and their
// beginnings wait for the rest.
TEST(DecodingOwnSequences, TakesTheTerminalsOwnKeys)
{
    // Without this list "\x1bX" would be an escape and a letter, which is ignored as a pair.
    const std::vector<KeySequence> own = {{"\x1bX", Key::BackTab}, {"\x1bxyz", Key::Enter}};
    EXPECT_EQ(described("\x1bX", own), std::vector<std::string>{"BackTab"});
    EXPECT_EQ(described("\x1bxyz\t", own), (std::vector<std::string>{"Enter", "Tab"}));
    // The same three bytes are held back while more may come, then dropped as one piece after the
    // quiet, rather than as Escape and two characters.
    EXPECT_EQ(termkit::decode("\x1bxy", own, false).kind, Kind::Incomplete);
    EXPECT_EQ(described("\x1bxy", own), std::vector<std::string>{"ignored 3"});
    // The built-in sequences keep working beside the terminal's own.
    EXPECT_EQ(described("\x1b[Z", own), std::vector<std::string>{"BackTab"});
}

TEST(MouseReports, ParsedAlone)
{
    MouseReport r = termkit::parseMouseReport("\x1b[<2;30;40M");
    EXPECT_EQ(r.status, MouseReport::Status::Report);
    // The length counts the whole report, from the escape byte to the final M.
    EXPECT_EQ(r.length, 11u);
    EXPECT_FALSE(r.x10);
    EXPECT_EQ(r.button, 2);
    EXPECT_FALSE(r.release);
    EXPECT_EQ(r.col, 29);
    EXPECT_EQ(r.row, 39);
    EXPECT_FALSE(r.leftPress());

    // Prefix may still grow into a report, while Not can no longer become one, whether through an
    // empty field, a fourth number or another kind of sequence.
    EXPECT_EQ(termkit::parseMouseReport("\x1b[<0;1;1").status, MouseReport::Status::Prefix);
    EXPECT_EQ(termkit::parseMouseReport("\x1b[<;1;1M").status, MouseReport::Status::Not);
    EXPECT_EQ(termkit::parseMouseReport("\x1b[<0;1;1;1M").status, MouseReport::Status::Not);
    EXPECT_EQ(termkit::parseMouseReport("\x1b[A").status, MouseReport::Status::Not);
    // Well formed, but the column is 0 where the terminal counts from 1. Being told apart from
    // Not, such a report can be dropped whole, as the out-of-range cases above expect.
    EXPECT_EQ(termkit::parseMouseReport("\x1b[<0;0;5M").status, MouseReport::Status::Invalid);
}

} // namespace

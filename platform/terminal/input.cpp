/*
 * Turns the bytes at the front of a terminal's input into one event at a time and keeps no state
 * between calls. decode handles plain bytes and a lone ESC itself, tries the caller's own
 * sequences next, and leaves the rest to generic, which tells mouse reports, control sequences and
 * ESC O keys apart. An event's length is how many bytes it accounts for; an incomplete one has
 * length 0 and needs the same bytes again with more behind them, or complete set.
 */
#include "platform/terminal/input.h"

namespace termkit {

namespace {

constexpr char escape = '\x1b';
// Longer control sequences than this are no key and no report.
constexpr std::size_t longestSequence = 64;

// char may be signed, so a byte of 128 or more could compare as negative. The cast keeps the range
// checks right, as for an X10 column byte of 128, which is column 95.
unsigned char byteAt(std::string_view bytes, std::size_t i)
{
    return static_cast<unsigned char>(bytes[i]);
}

Event key(std::size_t length, canvas::Key k, char character = 0)
{
    Event e;
    e.kind = Event::Kind::Key;
    e.length = length;
    e.key = k;
    e.character = character;
    return e;
}

Event ignored(std::size_t length)
{
    Event e;
    e.kind = Event::Kind::Ignored;
    e.length = length;
    return e;
}

Event incomplete()
{
    return Event();
}

// Bytes outside printable ASCII are dropped one by one, so a multi-byte UTF-8 character gives
// several ignored events.
Event single(unsigned char b)
{
    switch (b) {
    case '\t':
        return key(1, canvas::Key::Tab);
    case '\r':
    case '\n':
        return key(1, canvas::Key::Enter);
    case ' ':
        return key(1, canvas::Key::Space);
    default:
        if (b > 0x20 && b < 0x7f)
            return key(1, canvas::Key::Character, static_cast<char>(b));
        return ignored(1);
    }
}

// NoKey tells the callers that the byte is no arrow, and they go on to their other cases.
canvas::Key arrow(char final)
{
    switch (final) {
    case 'A':
        return canvas::Key::Up;
    case 'B':
        return canvas::Key::Down;
    case 'C':
        return canvas::Key::Right;
    case 'D':
        return canvas::Key::Left;
    default:
        return canvas::Key::NoKey;
    }
}

// A control sequence, ESC [ parameters intermediates final: whole, cut off
// by the end of the bytes, or broken by a byte that cannot be in one (which
// is not counted in length).
struct Csi {
    enum class Status { Whole, Partial, Broken } status;
    std::size_t length;
};

Csi scanCsi(std::string_view bytes)
{
    // Starts past ESC [. For ESC [ 1 ; 2 A the scan stops at index 5, the A, and the length is 6.
    std::size_t i = 2;
    while (i < bytes.size() && byteAt(bytes, i) >= 0x30 && byteAt(bytes, i) <= 0x3f)
        ++i;
    while (i < bytes.size() && byteAt(bytes, i) >= 0x20 && byteAt(bytes, i) <= 0x2f)
        ++i;
    // Tested before the end of the bytes, so that an endless run of parameters is dropped and not
    // waited on for ever.
    if (i >= longestSequence)
        return {Csi::Status::Broken, i};
    if (i == bytes.size())
        return {Csi::Status::Partial, i};
    if (byteAt(bytes, i) >= 0x40 && byteAt(bytes, i) <= 0x7e)
        return {Csi::Status::Whole, i + 1};
    return {Csi::Status::Broken, i};
}

// ESC [ ... : the arrows (also with modifiers, "1;2A"), Shift-Tab; the
// Linux console's function keys (ESC [ [ A) taken whole.
Event controlSequence(std::string_view bytes)
{
    if (bytes.size() >= 3 && bytes[2] == '[') {
        if (bytes.size() == 3)
            return incomplete();
        // A fourth byte that cannot end the sequence is left in place, since it may be the ESC of
        // the next one.
        return byteAt(bytes, 3) >= 0x40 && byteAt(bytes, 3) <= 0x7e ? ignored(4) : ignored(3);
    }
    Csi csi = scanCsi(bytes);
    if (csi.status == Csi::Status::Partial)
        return incomplete();
    if (csi.status == Csi::Status::Broken)
        return ignored(csi.length);
    // The length less ESC, [ and the final byte: 6 - 3 = 3 characters for ESC [ 1 ; 2 A, which
    // gives "1;2".
    std::string_view params = bytes.substr(2, csi.length - 3);
    char final = bytes[csi.length - 1];
    bool plain = params.empty() || (params.size() >= 3 && params.substr(0, 2) == "1;" &&
                                    params.find_first_not_of("0123456789", 2) == std::string_view::npos);
    if (plain && arrow(final) != canvas::Key::NoKey)
        return key(csi.length, arrow(final));
    if (params.empty() && final == 'Z')
        return key(csi.length, canvas::Key::BackTab);
    return ignored(csi.length);
}

// ESC O x: the arrows and Enter of the keypad's application mode.
Event singleShift(std::string_view bytes)
{
    if (bytes.size() == 2)
        return incomplete();
    unsigned char b = byteAt(bytes, 2);
    if (arrow(static_cast<char>(b)) != canvas::Key::NoKey)
        return key(3, arrow(static_cast<char>(b)));
    if (b == 'M')
        return key(3, canvas::Key::Enter);
    return b >= 0x20 && b <= 0x7e ? ignored(3) : ignored(2);
}

// Needs at least two bytes, which decode makes sure of.
Event generic(std::string_view bytes)
{
    unsigned char next = byteAt(bytes, 1);
    if (next == '[') {
        // Mouse reports go first: as a control sequence, ESC [ M would be whole after three bytes
        // and its button and position bytes would then be read as keys.
        MouseReport report = parseMouseReport(bytes);
        switch (report.status) {
        case MouseReport::Status::Report: {
            Event e;
            e.kind = Event::Kind::Mouse;
            e.length = report.length;
            e.mouse = report;
            return e;
        }
        case MouseReport::Status::Invalid:
            return ignored(report.length);
        case MouseReport::Status::Prefix:
            return incomplete();
        case MouseReport::Status::Not:
            return controlSequence(bytes);
        }
    }
    if (next == 'O')
        return singleShift(bytes);
    // Alt and a key; or Escape, then a key of its own.
    if (next >= 0x20 && next <= 0x7e)
        return ignored(2);
    // Only the ESC is used up, so ESC ESC [ A gives Escape now and the up arrow from the next
    // call.
    return key(1, canvas::Key::Escape);
}

} // namespace

MouseReport parseMouseReport(std::string_view bytes)
{
    // The status starts as Not, so each bare return below means that the bytes cannot be a report.
    MouseReport r;
    if (bytes.size() < 3) {
        r.status = MouseReport::Status::Prefix;
        return r;
    }
    if (bytes[2] == 'M') {
        // Every byte of an X10 report is 32 or more.
        for (std::size_t i = 3; i < 6; ++i) {
            if (i >= bytes.size()) {
                r.status = MouseReport::Status::Prefix;
                return r;
            }
            if (byteAt(bytes, i) < 32)
                return r;
        }
        r.x10 = true;
        r.length = 6;
        // Bytes 32, 43, 38 give button 0, column 10, row 5. A position byte of 32 gives -1, a
        // whole report that is Invalid.
        r.button = byteAt(bytes, 3) - 32;
        r.release = (r.button & 3) == 3;
        r.col = byteAt(bytes, 4) - 33;
        r.row = byteAt(bytes, 5) - 33;
        r.status = r.col < 0 || r.row < 0 ? MouseReport::Status::Invalid : MouseReport::Status::Report;
        return r;
    }
    if (bytes[2] != '<')
        return r;
    // Three numbers of one to six digits, between semicolons.
    constexpr int mostDigits = 6;
    int values[3] = {0, 0, 0};
    int field = 0, digits = 0;
    for (std::size_t i = 3; i < bytes.size(); ++i) {
        char c = bytes[i];
        if (c >= '0' && c <= '9') {
            // Six digits keep the value at 999999 or less, so it cannot overflow an int.
            if (++digits > mostDigits)
                return r;
            values[field] = values[field] * 10 + (c - '0');
        } else if (c == ';') {
            if (digits == 0 || field == 2)
                return r;
            ++field;
            digits = 0;
        } else if (c == 'M' || c == 'm') {
            // Ends only in the third field with a digit in it: 0;12;5M is button 0, column 11, row
            // 4, counted from 0.
            if (field != 2 || digits == 0)
                return r;
            r.length = i + 1;
            r.button = values[0];
            r.release = c == 'm';
            r.col = values[1] - 1;
            r.row = values[2] - 1;
            r.status = r.col < 0 || r.row < 0 ? MouseReport::Status::Invalid : MouseReport::Status::Report;
            return r;
        } else {
            return r;
        }
    }
    r.status = MouseReport::Status::Prefix;
    return r;
}

Event decode(std::string_view bytes, std::span<const KeySequence> own, bool complete)
{
    if (bytes.empty())
        return ignored(0);
    if (bytes[0] != escape)
        return single(byteAt(bytes, 0));
    if (bytes.size() == 1)
        return complete ? key(1, canvas::Key::Escape) : incomplete();

    // The terminal's own sequences first, the longest that matches.
    const KeySequence* match = nullptr;
    bool longer = false;
    for (const KeySequence& k : own) {
        std::string_view seq = k.bytes;
        // An empty sequence would match everything with length 0, and a lone ESC would match the
        // start of every other sequence.
        if (seq.size() < 2)
            continue;
        if (bytes.substr(0, seq.size()) == seq) {
            if (!match || seq.size() > match->bytes.size())
                match = &k;
        } else if (seq.size() > bytes.size() && seq.substr(0, bytes.size()) == bytes) {
            longer = true;
        }
    }
    // While a longer sequence is still possible, a match waits for complete.
    if (match && (!longer || complete))
        return key(match->bytes.size(), match->key);

    Event e = generic(bytes);
    // All the bytes are the start of one of the terminal's own sequences.
    if (e.kind == Event::Kind::Ignored && longer)
        e = complete ? ignored(bytes.size()) : incomplete();
    // No more bytes will come, so the unfinished start is dropped whole; left incomplete, it would
    // hold up the input behind it.
    if (e.kind == Event::Kind::Incomplete && complete)
        e = ignored(bytes.size());
    return e;
}

} // namespace termkit

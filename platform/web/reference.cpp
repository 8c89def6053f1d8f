// The accuracy report's reference in the WebAssembly build: accuracy.js and
// accuracy.wasm, a module of their own (the same sources as the native
// accuracy.so, against GMP and MPFR compiled to WebAssembly), which the page
// fetches only when its box is ticked, and which the tests' program under
// node finds beside itself.
//
// The host hands it over as Module.accuracyReference: a function that gives
// a promise of a fresh instance of the module (page.js in the page, node.js
// under node). Waiting for it suspends the program (Asyncify), as a read
// does; the transcript is copied into the module's memory, its report out of
// it, and both freed there.
#include "app/report.h"

#include <emscripten.h>

#include <cstdlib>

namespace {

// The report, from malloc; or nullptr with why set to the reason, also from
// malloc (nullptr too when memory ran out).
EM_ASYNC_JS(char*, calculator_web_reference, (const char* transcript, char** why), {
    var copy = function(text) {
        var size = lengthBytesUTF8(text) + 1, at = _malloc(size);
        if (at) stringToUTF8(text, at, size);
        return at;
    };
    try {
        var load = Module['accuracyReference'];
        if (!load) throw new Error('this page has no accuracy reference');
        var reference = await load();
        var record = UTF8ToString(transcript), size = lengthBytesUTF8(record) + 1;
        var given = reference._malloc(size);
        if (!given) throw new Error('the reference ran out of memory');
        reference.stringToUTF8(record, given, size);
        var made = reference._calculator_accuracy_report(given);
        reference._free(given);
        if (!made) throw new Error('the reference ran out of memory');
        var lines = reference.UTF8ToString(made);
        reference._free(made);
        return copy(lines);
    } catch (e) {
        HEAPU32[why >> 2] = copy(e && e.message ? e.message : String(e));
        return 0;
    }
});

} // namespace

namespace report {

bool reference(const std::string& transcript, std::string& lines, std::string& why)
{
    char* reason = nullptr;
    char* text = calculator_web_reference(transcript.c_str(), &reason);
    if (!text) {
        why = reason ? reason : "out of memory";
        std::free(reason);
        return false;
    }
    lines = text;
    std::free(text);
    return true;
}

} // namespace report

// The accuracy report (--accuracy): the record of the run, made from what
// the console reads and writes (the transcript, whose format is in
// accuracy/reference.h), and the report that the reference makes of it,
// written on standard error once the dialog's output is complete. Standard
// output is the same bytes with the report as without it.
#pragma once

#include <string>

namespace report {

// Records the run from now on.
void enable();

// The dialog of the button with that label starts; nothing when the run
// is not recorded.
void dialogStarts(const char* label);

// Writes the report of the dialog that ran, once, standard output written
// out first: at the dialog's key wait, after which it writes nothing, or
// when the dialog returns (app/main.cpp), or as the program ends when the
// dialog ends the run itself (app/streams.cpp). Nothing when no dialog ran or the run
// is not recorded. When the reference cannot be loaded, one line on
// standard error says so. False when the report could not be written in
// full.
bool finish();

// The reference's report for the transcript: its lines, each ended by
// "\n". False, with why (one line), when the reference cannot be had. The
// native program loads it as a module (app/reference_module.cpp); the web
// page fetches its own build of it.
bool reference(const std::string& transcript, std::string& lines, std::string& why);

} // namespace report

// The standard descriptors as the program starts, and its output as it ends.
#pragma once

namespace streams {

// Called first thing in main. Puts /dev/null on a closed standard input
// (end of input) and a closed standard error, and /dev/null opened for
// reading only on a closed standard output, so that no file the program
// opens later takes descriptor 0, 1 or 2, and writes to a closed standard
// output still fail.
void reopenClosedDescriptors();

// Called next: however the program ends through exit, standard output (the
// console's buffer and C stdout) and the kit's own output are flushed and
// checked; a failure writes "calculator: write error: <reason>" on standard
// error and makes the exit status 1. The accuracy report (app/report.h),
// when the run has not written it yet, is written in between, and a report
// that cannot be written in full makes the status 1 too.
void checkOutputAtExit();

} // namespace streams

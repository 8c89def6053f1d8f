// The program's modules: shared objects that it loads only when it needs
// what they hold (the window and the terminal keypad, each with libraries
// no other way in pays for).
//
// A module NAME is the file NAME-VERSION.so, where VERSION is `version`
// below, found from the program's own folder: installed, in the modules'
// folder beside the program's (LIBDIR/calculator beside BINDIR); in the
// build tree, in kits/ beside the program. The version in the name means
// that a module built for another interface is never opened: its code
// (its constructors included) never runs.
//
// A module is code the program runs, so it is loaded only where nobody but
// the user and root could have put it or could change it. The file must be
// a regular file owned by the user or by root and not writable by its group
// or by others; every folder the kernel passes through to reach it, from
// the root down, the program's own folders included, must be owned by the
// user or by root and not writable by its group or by others, unless the
// sticky bit is set (as on /tmp), where nobody may rename or remove what
// others own; every symbolic link followed on the way must be owned by the
// user or by root. As sudo and OpenSSH check their files, with one
// difference: a folder anyone may write is accepted when it is sticky and
// owned by the user or root, so that a build tree under /tmp works.
//
// What is checked is what is loaded: the path is walked one name at a time,
// each folder and link held open while the next name is looked up in it,
// every check made on the open descriptor (fstat), and the module is loaded
// from that descriptor (/proc/self/fd/N), never from its name again. Nobody
// else can swap any part of the path once it is found trusted, and a swap
// by anyone who could does not change what is loaded.
//
// Not in the WebAssembly build, which loads nothing at run time.
#pragma once

#include <string>
#include <string_view>

namespace module {

// The interface between the program and all of its modules, set by the
// build: one number for every module, raised whenever anything any module
// and the program share changes (for the kits: platform/kits.h's Host, Ops
// and Module). The modules are built and installed with the program, so
// they all carry the same number.
inline constexpr int version = CALC_MODULE_VERSION;

#if !defined(__EMSCRIPTEN__)
// Loads the module NAME and returns the address of its SYMBOL; nullptr,
// with why in one line, when it is not found, is not trusted or cannot be
// loaded. The installed place is looked in first; a module there that is
// not trusted does not stop the search, and is named in why only when no
// module can be loaded from the other place either. A module once loaded
// stays loaded.
void* load(std::string_view name, const char* symbol, std::string& why);
#endif

} // namespace module

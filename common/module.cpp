// Finding, checking and loading the program's modules (see module.h).
//
// Method. The module's path is walked as the kernel resolves a path, from
// the root: each name is looked up with openat() in the folder reached so
// far, opened with O_PATH | O_NOFOLLOW, so that nothing is followed or
// read that has not been checked first. When a name is found, the folder it
// was found in is checked (fstat on that folder's descriptor): whoever may
// write a folder decides what its names lead to. A symbolic link is checked
// (its owner), read from its own descriptor and its target's names put in
// front of the rest, from the root again when the target is absolute, at
// most 40 of them as in the kernel. The last name must be a regular file,
// itself checked. It is then loaded through /proc/self/fd/N, which the
// kernel resolves to the descriptor's own file whatever has become of its
// name meanwhile.
//
// Why it is enough: a folder that passes the check can be changed by the
// user and root alone, so once a name is found in it, it stays what it was
// for everyone else; by induction from the root, the open file at the end
// is the one every check saw. A folder that fails the check matters only
// when something is found in it: a place that does not exist under a
// folder anyone may write is merely not there.

// On 32-bit machines fstat() fails on a file whose inode number needs 64
// bits unless it is the 64-bit call.
#define _FILE_OFFSET_BITS 64

#include "common/module.h"

#include <cerrno>
#include <cstring>
#include <deque>
#include <utility>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef CALC_MODULE_DIR
#error "CALC_MODULE_DIR, the installed modules' folder relative to the program's, must be defined by the build"
#endif

namespace {

// A descriptor, closed when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    int get() const { return fd_; }
    // Keeps it open for the rest of the run.
    void keep() { fd_ = -1; }

private:
    int fd_;
};

std::string procPath(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

// What readlinkat() gives for PATH in the folder at, or for the link at
// itself when PATH is ""; "" when it gives nothing.
std::string readLink(int at, const char* path)
{
    char text[4096];
    ssize_t n = readlinkat(at, path, text, sizeof text);
    return n > 0 && static_cast<std::size_t>(n) < sizeof text ? std::string(text, static_cast<std::size_t>(n)) : "";
}

// The path of what a descriptor holds open, as the kernel has it, for
// messages.
std::string pathOf(int fd)
{
    return readLink(AT_FDCWD, procPath(fd).c_str());
}

// The folder of the running program, from /proc/self/exe, which the kernel
// gives with every link resolved; "" when unknown.
std::string programFolder()
{
    const std::string program = readLink(AT_FDCWD, "/proc/self/exe");
    const std::size_t slash = program.rfind('/');
    if (program.empty() || program[0] != '/' || slash == std::string::npos)
        return "";
    return slash == 0 ? "/" : program.substr(0, slash);
}

std::string joined(const std::string& folder, std::string_view name)
{
    std::string path = folder == "/" ? std::string() : folder;
    path += '/';
    path += name;
    return path;
}

// RELATIVE, a path that starts with "../" as often as it needs, from
// FOLDER. FOLDER holds no links (it is the kernel's), so taking its last
// name off is where ".." leads.
std::string beside(std::string folder, std::string_view relative)
{
    while (relative.starts_with("../")) {
        const std::size_t slash = folder.rfind('/');
        folder.erase(slash == 0 ? 1 : slash);
        relative.remove_prefix(3);
    }
    return joined(folder, relative);
}

// Why others than the user and root could change what is reached through
// what st describes, said of it ("is owned by another user (uid 65534)");
// "" when nobody could. A sticky folder keeps what each owns to its owner.
std::string untrusted(const struct stat& st)
{
    if (st.st_uid != 0 && st.st_uid != geteuid())
        return "is owned by another user (uid " + std::to_string(st.st_uid) + ")";
    if (S_ISLNK(st.st_mode) || (S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)))
        return "";
    if (st.st_mode & S_IWOTH)
        return "may be written by any user";
    if (st.st_mode & S_IWGRP)
        return "may be written by its group";
    return "";
}

// The names of a path, in order.
void putNames(std::deque<std::string>& names, std::string_view path)
{
    std::deque<std::string> put;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        std::string_view name = path.substr(0, slash);
        if (!name.empty() && name != ".")
            put.emplace_back(name);
        path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
    }
    names.insert(names.begin(), put.begin(), put.end());
}

enum class Found { file, nothing, refused };

Found cannot(std::string& why, const char* what)
{
    why = std::string(what) + ": " + std::strerror(errno);
    return Found::refused;
}

Found refused(std::string& why, const std::string& subject, const std::string& problem)
{
    why = subject + " " + problem;
    return Found::refused;
}

// PATH (absolute) walked as above: Found::file with the module's file open
// (O_PATH) in file; Found::nothing where nothing is there; Found::refused,
// with why, where what is there could have been put or changed by others
// than the user and root, or cannot be looked at.
Found openTrusted(const std::string& path, Descriptor& file, std::string& why)
{
    std::deque<std::string> names;
    putNames(names, path);
    Descriptor folder(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return cannot(why, "the root folder cannot be opened");
    int links = 0;
    struct stat st;
    while (!names.empty()) {
        const std::string name = std::move(names.front());
        names.pop_front();
        Descriptor found(openat(folder.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (found.get() < 0) {
            if (errno == ENOENT || errno == ENOTDIR)
                return Found::nothing;
            return cannot(why, "it cannot be looked up");
        }
        if (fstat(folder.get(), &st) != 0)
            return cannot(why, "a folder on its way cannot be examined");
        if (std::string problem = untrusted(st); !problem.empty())
            return refused(why, "the folder " + pathOf(folder.get()), problem);
        if (fstat(found.get(), &st) != 0)
            return cannot(why, "it cannot be examined");
        if (S_ISLNK(st.st_mode)) {
            if (std::string problem = untrusted(st); !problem.empty())
                return refused(why, "the link " + joined(pathOf(folder.get()), name), problem);
            const std::string target = readLink(found.get(), "");
            if (target.empty() || ++links > 40) {
                why = "the links on its way cannot be followed";
                return Found::refused;
            }
            putNames(names, target);
            if (target[0] == '/') {
                folder = Descriptor(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
                if (folder.get() < 0)
                    return cannot(why, "the root folder cannot be opened");
            }
            continue;
        }
        if (!names.empty()) {
            if (!S_ISDIR(st.st_mode))
                return Found::nothing;
            folder = std::move(found);
            continue;
        }
        if (!S_ISREG(st.st_mode)) {
            why = "it is not a regular file";
            return Found::refused;
        }
        if (std::string problem = untrusted(st); !problem.empty())
            return refused(why, "it", problem);
        file = std::move(found);
        return Found::file;
    }
    why = "it is not a regular file";
    return Found::refused;
}

// The module in FILE (found at PATH): the address of its SYMBOL, or
// nullptr with why. The dynamic loader knows a module by the name it was
// loaded by, /proc/self/fd/N, and gives the module of that name to every
// later dlopen() of it, so a loaded module's descriptor stays open: its
// number is never the next module's.
void* loadFrom(Descriptor& file, const std::string& path, const char* symbol, std::string& why)
{
    const std::string byDescriptor = procPath(file.get());
    void* handle = dlopen(byDescriptor.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* error = dlerror();
        std::string_view text = error ? error : "the dynamic loader gives no reason";
        if (text.starts_with(byDescriptor + ": "))
            text.remove_prefix(byDescriptor.size() + 2);
        why = path + " cannot be loaded: " + std::string(text);
        return nullptr;
    }
    file.keep();
    void* address = dlsym(handle, symbol);
    if (!address)
        why = path + " is not a module of this program: it has no " + symbol;
    return address;
}

} // namespace

namespace module {

void* load(std::string_view name, const char* symbol, std::string& why)
{
    const std::string folder = programFolder();
    if (folder.empty()) {
        why = "the program's own folder is not known (/proc/self/exe cannot be read)";
        return nullptr;
    }
    const std::string file = std::string(name) + "-" + std::to_string(version) + ".so";
    const std::string places[] = {beside(folder, CALC_MODULE_DIR), joined(folder, "kits")};
    std::string refused;
    for (const std::string& place : places) {
        const std::string path = joined(place, file);
        Descriptor found;
        std::string reason;
        switch (openTrusted(path, found, reason)) {
        case Found::file:
            return loadFrom(found, path, symbol, why);
        case Found::refused:
            refused += (refused.empty() ? "" : "; ") + path + " is not loaded: " + reason;
            break;
        case Found::nothing:
            break;
        }
    }
    why = !refused.empty() ? refused
                           : "its module " + file + " is not found (looked in " + places[0] + " and in " + places[1] + ")";
    return nullptr;
}

} // namespace module

#include "common/module.h"

#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef CALC_MODULE_DIR
#error "CALC_MODULE_DIR, the installed modules' folder relative to the program's, must be defined by the build"
#endif

namespace {

// The folder of the running program, from /proc/self/exe; "" when unknown.
std::string programFolder()
{
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return "";
    path[n] = '\0';
    char* slash = std::strrchr(path, '/');
    return slash ? std::string(path, slash) : "";
}

// Owned by root or by the user, and written by nobody else.
bool trusted(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return false;
    return (st.st_uid == 0 || st.st_uid == geteuid()) && !(st.st_mode & (S_IWGRP | S_IWOTH));
}

// The module's file: installed beside the program's folder
// (CALC_MODULE_DIR), or in the build tree, in kits/ beside the program.
std::string modulePath(std::string_view name, std::string& why)
{
    const std::string folder = programFolder();
    const std::string file = std::string(name) + ".so";
    for (const std::string& dir : {folder + "/" + CALC_MODULE_DIR, folder + "/kits"}) {
        const std::string path = dir + "/" + file;
        if (access(path.c_str(), F_OK) != 0)
            continue;
        if (!trusted(dir) || !trusted(path)) {
            why = path + " is not loaded: others than its owner may write it";
            return "";
        }
        return path;
    }
    why = "its module " + file + " is not installed (looked in " + folder + "/" + CALC_MODULE_DIR + ")";
    return "";
}

} // namespace

namespace module {

void* load(std::string_view name, const char* symbol, std::string& why)
{
    const std::string path = modulePath(name, why);
    if (path.empty())
        return nullptr;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* error = dlerror();
        why = error ? error : "cannot load " + path;
        return nullptr;
    }
    void* entry = dlsym(handle, symbol);
    if (!entry)
        why = path + " is not a module of this version of the program";
    return entry;
}

} // namespace module

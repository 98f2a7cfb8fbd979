/*
 * Finds the running program's folder on Linux by reading the /proc/self/exe link and cutting it
 * after the last slash.
 */
#include "toolkit/ProgramFolder.h"

#include <unistd.h>

#include <climits>

namespace toolkit {

std::string ProgramFolder() {
    char buffer[PATH_MAX] = {};
    // readlink adds no terminator; one byte is kept back, and the length it returns bounds the
    // string.
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0) return "./";
    std::string path(buffer, static_cast<std::size_t>(length));
    path.erase(path.find_last_of('/') + 1);
    return path;
}

}  // namespace toolkit

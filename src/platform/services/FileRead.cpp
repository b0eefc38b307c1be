#include "platform/services/FileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

namespace platform {

std::optional<std::string> readRegularFile(const std::filesystem::path& file, std::size_t maxBytes, std::string& why) {
    // Non-blocking, so that opening a FIFO with no writer returns at once; the type check follows.
    int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = fmt::format("cannot be read: {}", std::strerror(errno));
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        why = S_ISDIR(st.st_mode) ? "is a folder, not a file" : "is not a regular file";
        return std::nullopt;
    }
    if (static_cast<std::size_t>(st.st_size) > maxBytes) {
        ::close(fd);
        why = fmt::format("is larger than {} bytes", maxBytes);
        return std::nullopt;
    }
    std::string text;
    text.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    // A file that grows while read is read up to the limit and refused beyond it.
    for (;;) {
        if (got == text.size()) {
            if (text.size() > maxBytes) {
                ::close(fd);
                why = fmt::format("is larger than {} bytes", maxBytes);
                return std::nullopt;
            }
            text.resize(std::min(maxBytes + 1, text.size() + 4096));
        }
        ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = fmt::format("cannot be read: {}", std::strerror(errno));
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    text.resize(got);
    why.clear();
    return text;
}

}  // namespace platform

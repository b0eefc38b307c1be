#include "platform/services/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

namespace platform {

std::optional<InstanceLock> InstanceLock::acquire(const std::filesystem::path& lockFile, std::string& why) {
    std::error_code ec;
    std::filesystem::create_directories(lockFile.parent_path(), ec);
    const auto& file = lockFile;
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        // A folder we cannot write is handled by the store (played from memory); it cannot host a second
        // game's progress either, so it does not stop this one.
        why = fmt::format("{} cannot be opened: {}", file.string(), std::strerror(errno));
        return InstanceLock(-1);
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        char buf[32] = {};
        ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
        ::close(fd);
        if (err != EWOULDBLOCK) {
            why = fmt::format("{} cannot be locked: {}", file.string(), std::strerror(err));
            return InstanceLock(-1);
        }
        std::string pid = n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
        while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
        why = pid.empty() ? "another process" : "process " + pid;
        return std::nullopt;
    }
    auto pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, pid.data(), pid.size(), 0);
    why.clear();
    return InstanceLock(fd);
}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace platform

#include "base/WriterLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumavid {

namespace {

int LockWithoutWaiting(int fd) {
    int result;
    do
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    return result;
}

// Whether path still names the file open at fd (described in opened): a tidy-up may have removed
// or replaced it between the open and the lock.
bool StillNamed(int fd, const std::string& path, struct stat& opened) {
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

} // namespace

int OpenLockedForWriting(const std::string& path) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0) return -errno;
        if (LockWithoutWaiting(fd) != 0) {
            const int error = errno == EAGAIN ? EWOULDBLOCK : errno;
            ::close(fd);
            return -error;
        }
        struct stat opened {};
        if (!StillNamed(fd, path, opened)) {
            ::close(fd);
            continue;
        }
        // A device (a pipe, /dev/null) has nothing to empty.
        if (S_ISREG(opened.st_mode) && ::ftruncate(fd, 0) != 0) {
            const int error = errno;
            ::close(fd);
            return -error;
        }
        return fd;
    }
    return -EBUSY;
}

bool LockedByWriter(const std::string& path) {
    // Non-blocking: opening a FIFO that carries the name must not wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    const bool locked = LockWithoutWaiting(fd) != 0 && (errno == EWOULDBLOCK || errno == EAGAIN);
    ::close(fd); // releases the lock taken to ask, if any
    return locked;
}

} // namespace lumavid

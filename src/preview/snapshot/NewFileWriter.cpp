/*
 * Writes the bytes into a TPendingFile first and gives that file a real name only after WriteAll
 * has written and synced them. LinkAs refuses a taken name with EEXIST, so checking the name and
 * claiming it are one step; WriteNewFile then asks pickName again without rewriting the data.
 * Failures travel through errno, which SystemError must read before another call changes it.
 */
#include "preview/snapshot/NewFileWriter.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace lumavid {

namespace {

constexpr int kNameAttempts = 16;

std::string SystemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// An open descriptor, closed on destruction.
class TFd {
public:
    explicit TFd(int fd = -1) : FFd(fd) {}
    ~TFd() {
        if (FFd >= 0) ::close(FFd);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return FFd; }
    bool Valid() const { return FFd >= 0; }
    void Reset(int fd) {
        Close();
        FFd = fd;
    }
    // Closes now; false when the close reported a write error.
    bool Close() {
        // Cleared before closing, so the destructor cannot close the same number again after
        // another thread was given it.
        const int fd = FFd;
        FFd = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int FFd;
};

// The file being written: unnamed when the file system allows it, else a hidden temporary name
// that is removed again whatever happens.
class TPendingFile {
public:
    explicit TPendingFile(const std::string& folder) {
        // O_TMPFILE makes a file without a name, which the kernel frees with its last descriptor
        // if it was not linked. O_EXCL would forbid the later linkat.
        FFd.Reset(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644));
        if (FFd.Valid()) return;
        std::string pattern = folder + "/.snapshot-XXXXXX";
        FFd.Reset(::mkostemp(pattern.data(), O_CLOEXEC));
        if (!FFd.Valid()) return;
        FTempName = pattern;
        // umask() tells the mask only by replacing it, so it is put back at once. mkostemp creates
        // with 0600; the fchmod gives the mode of the open above, so a mask of 027 yields 0640.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(FFd.Get(), 0644 & ~mask);
    }
    ~TPendingFile() {
        FFd.Close();
        // After a successful link the final name is a second hard link to the same file, so the
        // snapshot survives this.
        if (!FTempName.empty()) ::unlink(FTempName.c_str());
    }
    TPendingFile(const TPendingFile&) = delete;
    TPendingFile& operator=(const TPendingFile&) = delete;

    bool Valid() const { return FFd.Valid(); }

    bool WriteAll(std::span<const std::uint8_t> bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(FFd.Get(), bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // A write of 0 bytes sets no errno, so one is supplied for the message.
                if (n == 0) errno = ENOSPC;
                return false;
            }
            done += static_cast<size_t>(n);
        }
        // Brings out write errors the kernel had delayed, while the file still has no final name.
        return ::fsync(FFd.Get()) == 0;
    }

    // Gives the file the name path; false with errno set (EEXIST when the name is taken).
    bool LinkAs(const std::string& path) {
        if (!FTempName.empty()) return ::link(FTempName.c_str(), path.c_str()) == 0;
        // AT_SYMLINK_FOLLOW links the open file behind the /proc entry instead of the entry
        // itself.
        const std::string self = "/proc/self/fd/" + std::to_string(FFd.Get());
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        // Without /proc mounted the call above gives ENOENT; linking the descriptor directly may
        // need a privilege.
        if (errno != ENOENT) return false;
        return ::linkat(FFd.Get(), "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0;
    }

private:
    TFd FFd;
    std::string FTempName;
};

} // namespace

TNewFileResult WriteNewFile(const std::string& folder, const std::function<std::string()>& pickName,
                            std::span<const std::uint8_t> bytes) {
    TNewFileResult result;
    TPendingFile file(folder);
    if (!file.Valid()) {
        result.Error = SystemError("Cannot create a file in " + folder);
        return result;
    }
    if (!file.WriteAll(bytes)) {
        result.Error = SystemError("Cannot write the snapshot");
        return result;
    }
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string path = pickName();
        if (file.LinkAs(path)) {
            result.Ok = true;
            result.Path = path;
            return result;
        }
        if (errno != EEXIST) {
            result.Error = SystemError("Cannot name the snapshot " + path);
            return result;
        }
    }
    result.Error = "No free snapshot name in " + folder;
    return result;
}

} // namespace lumavid

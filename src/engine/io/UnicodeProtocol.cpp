/*
 * Converts UTF-8 file names to names the media libraries accept and back, and opens local files
 * through descriptors wrapped in custom AVIOContexts. A name the locale cannot carry gets a
 * prefix, which the opening functions strip to recover the path. Opening with or without the
 * writer's lock ends in OpenDescriptorIO, which ties descriptor, buffer and callbacks together.
 * The libraries then reach the file through ReadPacket, WritePacket and Seek until
 * TAVIOContextDeleter takes it all down. OpenLibraryIO and CreateOutputIO return 0 with a null pb
 * when the libraries are to open the name themselves.
 */
#include "engine/io/UnicodeProtocol.h"

#include "base/TextEncoding.h"
#include "base/WriterLock.h"
#include "engine/runtime/AVResources.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace lumavid {

namespace {

constexpr std::size_t UnicodePrefixLength = sizeof(UnicodePrefix) - 1;
constexpr int IOBufferSize = 32768;

bool StartsWithLibraryProtocol(const std::string& name) {
    const std::size_t colon = name.find(':');
    if (colon == std::string::npos) return false;
    const std::string enclosed = ":" + name.substr(0, colon) + ":";
    return std::string_view(LibraryProtocols).find(enclosed) != std::string_view::npos;
}

// The file behind a custom I/O context; owns its descriptor (and with it a writer's lock).
struct TDescriptorFile {
    explicit TDescriptorFile(int fd) : Fd(fd) {}
    ~TDescriptorFile() { ::close(Fd); }
    TDescriptorFile(const TDescriptorFile&) = delete;
    TDescriptorFile& operator=(const TDescriptorFile&) = delete;
    int Fd;
};

int Fd(void* opaque) {
    return static_cast<TDescriptorFile*>(opaque)->Fd;
}

int ReadPacket(void* opaque, uint8_t* buf, int size) {
    ssize_t n;
    do
        n = ::read(Fd(opaque), buf, size);
    while (n < 0 && errno == EINTR);
    if (n < 0) return AVERROR(errno);
    // A read of 0 bytes means the end of the file, which the libraries expect as AVERROR_EOF and
    // not as 0.
    return n == 0 ? AVERROR_EOF : static_cast<int>(n);
}

int WritePacket(void* opaque, uint8_t* buf, int size) {
    int written = 0;
    // One write may take only part of the data: if 20000 of 32768 bytes go out, the next round
    // writes the other 12768 from offset 20000.
    while (written < size) {
        const ssize_t n = ::write(Fd(opaque), buf + written, size - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return AVERROR(errno);
        written += static_cast<int>(n);
    }
    return written;
}

int64_t Seek(void* opaque, int64_t offset, int whence) {
    // AVSEEK_FORCE is a flag that may be combined with whence; left in, it would make the
    // comparisons below fail.
    whence &= ~AVSEEK_FORCE;
    // A size query is answered from fstat, so the file position does not move.
    if (whence == AVSEEK_SIZE) {
        struct stat st {};
        return ::fstat(Fd(opaque), &st) == 0 ? static_cast<int64_t>(st.st_size) : AVERROR(errno);
    }
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return AVERROR(EINVAL);
    const off_t position = ::lseek(Fd(opaque), offset, whence);
    return position < 0 ? AVERROR(errno) : static_cast<int64_t>(position);
}

int OpenMode(int flags) {
    // Read-write contains the write bit, so it has to be tested first; otherwise such a file would
    // be opened for writing only.
    if ((flags & AVIO_FLAG_READ_WRITE) == AVIO_FLAG_READ_WRITE) return O_RDWR | O_CREAT | O_TRUNC;
    if (flags & AVIO_FLAG_WRITE) return O_WRONLY | O_CREAT | O_TRUNC;
    return O_RDONLY;
}

// Wraps an open descriptor (taken over, closed on every path) in a seekable AVIOContext.
int OpenDescriptorIO(int fd, int flags, TAVIOContextPtr& pb) {
    // Owning the descriptor from the first line is what closes it on the early returns below.
    auto file = std::make_unique<TDescriptorFile>(fd);
    TAVMemoryPtr<unsigned char> buffer(static_cast<unsigned char*>(FF.av_malloc(IOBufferSize)));
    if (!buffer) return AVERROR(ENOMEM);
    const bool writing = (flags & AVIO_FLAG_WRITE) != 0;
    AVIOContext* context = FF.avio_alloc_context(
        buffer.get(), IOBufferSize, writing ? 1 : 0, file.get(),
        (flags & AVIO_FLAG_READ) ? ReadPacket : nullptr, writing ? WritePacket : nullptr, Seek);
    if (context == nullptr) return AVERROR(ENOMEM);
    // The context holds the buffer and the file from here on; its deleter frees both.
    buffer.release();
    file.release();
    pb.reset(context);
    return 0;
}

} // namespace

std::string ToLibraryFileName(const std::string& AFileName) {
    if (IsUnicodeFileName(AFileName)) return AFileName;
    // A name with a library protocol is converted even if it does not survive the character set,
    // since the prefix would turn an address into a local path.
    if (StartsWithLibraryProtocol(AFileName) || SurvivesCharset(AFileName))
        return Utf8ToCharset(AFileName);
    return UnicodePrefix + AFileName;
}

std::string FromLibraryFileName(const std::string& ALibraryFileName) {
    if (IsUnicodeFileName(ALibraryFileName)) return ALibraryFileName.substr(UnicodePrefixLength);
    return CharsetToUtf8(ALibraryFileName);
}

bool IsUnicodeFileName(const std::string& ALibraryFileName) {
    // The size must exceed the prefix, so a bare prefix is not a "unicode" name and the path cut
    // from one is never empty.
    return ALibraryFileName.size() > UnicodePrefixLength &&
           ALibraryFileName.compare(0, UnicodePrefixLength, UnicodePrefix) == 0;
}

void TAVIOContextDeleter::operator()(AVIOContext* pb) const {
    // The flush calls WritePacket, so it must come before the descriptor is closed. The buffer is
    // freed through pb because the library may have replaced the one first allocated, and
    // avio_context_free leaves it alone.
    if (pb->write_flag) FF.avio_flush(pb);
    delete static_cast<TDescriptorFile*>(pb->opaque);
    FF.av_freep(&pb->buffer);
    FF.avio_context_free(&pb);
}

int OpenUnicodeFile(const std::string& ALibraryFileName, int flags, TAVIOContextPtr& pb) {
    pb.reset();
    if (!IsUnicodeFileName(ALibraryFileName)) return AVERROR(ENOENT);
    const std::string path = ALibraryFileName.substr(UnicodePrefixLength);
    const int fd = ::open(path.c_str(), OpenMode(flags) | O_CLOEXEC, 0666);
    if (fd < 0) return AVERROR(ENOENT);
    return OpenDescriptorIO(fd, flags, pb);
}

int OpenLibraryIO(const std::string& ALibraryFileName, int flags, TAVIOContextPtr& pb) {
    pb.reset();
    return IsUnicodeFileName(ALibraryFileName) ? OpenUnicodeFile(ALibraryFileName, flags, pb) : 0;
}

std::string LocalFilePath(const std::string& ALibraryFileName) {
    if (IsUnicodeFileName(ALibraryFileName)) return ALibraryFileName.substr(UnicodePrefixLength);
    const char* protocol = FF.avio_find_protocol_name(ALibraryFileName.c_str());
    if (protocol == nullptr || std::strcmp(protocol, "file") != 0) return {};
    constexpr std::string_view FileScheme = "file:";
    // Both "file:/tmp/a.wav" and "/tmp/a.wav" give "/tmp/a.wav".
    return ALibraryFileName.starts_with(FileScheme) ? ALibraryFileName.substr(FileScheme.size())
                                                    : ALibraryFileName;
}

int CreateOutputIO(const std::string& ALibraryFileName, TAVIOContextPtr& pb) {
    pb.reset();
    const std::string path = LocalFilePath(ALibraryFileName);
    if (path.empty()) return 0;
    const int fd = OpenLockedForWriting(path);
    // A negative result is taken as a negated errno value, so it is turned positive again before
    // AVERROR maps it.
    if (fd < 0) return AVERROR(-fd);
    return OpenDescriptorIO(fd, AVIO_FLAG_WRITE, pb);
}

} // namespace lumavid

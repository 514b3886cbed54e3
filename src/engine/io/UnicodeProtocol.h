#pragma once

// File names handed to the media libraries, and the "unicode" file protocol for names the
// locale's character set cannot carry. The libraries of this generation cannot register a
// protocol: a name of the form "unicode:utf8:<UTF-8 path>" is opened here as a custom AVIOContext
// that open code attaches to its format context.

#include "engine/runtime/EntryPoints.h"

#include <memory>
#include <string>

namespace lumavid {

inline constexpr char UnicodePrefix[] = "unicode:utf8:";

// The protocols whose names pass to the libraries without the "unicode" protocol.
inline constexpr char LibraryProtocols[] = ":unicode:stream:gopher:http:https:pipe:rtp:tcp:udp:";

// A file name (UTF-8) as the libraries take it: a name that starts with one of LibraryProtocols
// converted to the locale's character set; else, when the name survives a round trip through the
// locale's character set, the converted name; otherwise UnicodePrefix + the UTF-8 name. A name
// that already starts with UnicodePrefix is returned unchanged.
std::string ToLibraryFileName(const std::string& AFileName);
// Reverses ToLibraryFileName: the UTF-8 part of a "unicode" name, any other name converted from
// the locale's character set.
std::string FromLibraryFileName(const std::string& ALibraryFileName);
bool IsUnicodeFileName(const std::string& ALibraryFileName);

// Closes the file (after flushing a writer) and frees the context and its buffer.
struct TAVIOContextDeleter {
    void operator()(AVIOContext* pb) const;
};
using TAVIOContextPtr = std::unique_ptr<AVIOContext, TAVIOContextDeleter>;

// Opens a "unicode" name as a seekable AVIOContext. flags: AVIO_FLAG_READ opens an existing file;
// AVIO_FLAG_WRITE creates or truncates it; AVIO_FLAG_READ_WRITE creates or truncates it for both.
// Returns 0 with pb set, or with pb null AVERROR(ENOENT) when the name is not a "unicode" name or
// the file cannot be opened (AVERROR(ENOMEM) when memory runs out). Read, write and seek report
// failures as AVERROR codes; a seek with AVSEEK_SIZE gives the file size.
int OpenUnicodeFile(const std::string& ALibraryFileName, int flags, TAVIOContextPtr& pb);

// For open code: for a "unicode" name, opens it as above; for any other name returns 0 with pb null
// and the libraries open the name themselves. Attach a custom pb to an input context before
// avformat_open_input (ctx->pb = pb.get()), and to an output context before writing the header
// (ctx->pb = pb.get(); ctx->flags |= AVFMT_FLAG_CUSTOM_IO); the format context must be freed
// before pb.
int OpenLibraryIO(const std::string& ALibraryFileName, int flags, TAVIOContextPtr& pb);

// The local file a library name stands for: the path of a "unicode" name, of a "file:" address or
// of a name without protocol; empty for a name of any other protocol.
std::string LocalFilePath(const std::string& ALibraryFileName);

// For code creating an output: a local file (LocalFilePath) is created or emptied here as a
// seekable AVIOContext whose descriptor holds the writer's lock (base/WriterLock.h) until the
// context is freed; AVERROR(EWOULDBLOCK) when another writer holds the file, another negative
// AVERROR when it cannot be created. Any other name returns 0 with pb null: the libraries open it.
// Attach pb as OpenLibraryIO says.
int CreateOutputIO(const std::string& ALibraryFileName, TAVIOContextPtr& pb);

} // namespace lumavid

#pragma once

// The media probe: opens a media file (or attaches to an input another component opened) and
// describes it, and (TAVProbe) decodes single video pictures at chosen positions and copies them
// into bitmaps. A probe is used from one thread at a time. Failures are reported by result and
// LastErrMsg; the few programming errors (libraries not loaded, seeking an attached input) raise
// FFmpegException.
//
// The header carries no media-library type: formats are the libraries' numbers, library objects
// are opaque handles, and what the probe holds of the libraries lives in the source files.

#include "engine/picture/Bitmap.h"
#include "engine/picture/PicturePlanes.h"

#include <climits>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVProgram;
struct AVStream;

namespace lumavid {

// The libraries' "no time stamp" value.
inline constexpr std::int64_t kNoTimeStamp = INT64_MIN;
// The libraries' "no format" value of pixel and sample formats.
inline constexpr int kNoFormat = -1;

// A rational number as the libraries keep one (a frame rate, a time base).
struct TRational {
    int num = 0;
    int den = 1;
};

// Times are microseconds unless said otherwise; -1 marks a value that is not available.
struct TFileStreamInfo {
    std::int64_t StartTime = -1;
    std::int64_t Duration = -1;
    int BitRate = -1;            // bit/s
    std::int64_t TimeStamp = -1; // creation time, seconds since 1970 (UTC); 0 when absent
    int Year = -1;               // 0 when absent
    int Track = -1;              // 0 when absent
    std::string Title, Author, Copyright, Comment, Album, Genre;
};

// StartTime and Duration are in the stream's time base, the Scaled forms in microseconds.
struct TAudioStreamInfo {
    std::string Language, CodecName;
    std::int64_t StartTime = -1, Duration = -1, StartTimeScaled = -1, DurationScaled = -1;
    int BitRate = -1, Channels = -1, SampleRate = -1;
    int SampleFormat = kNoFormat; // the libraries' sample format number
};

struct TVideoStreamInfo {
    std::string Language, CodecName;
    std::int64_t StartTime = -1, Duration = -1, StartTimeScaled = -1, DurationScaled = -1;
    int BitRate = -1, Height = -1, Width = -1;
    float AspectRatio = -1.0f; // display aspect: width x sample aspect ratio / height
    int PixFmt = kNoFormat;    // the libraries' pixel format number
    TRational FrameRate{-1, -1};
};

struct TSubtitleStreamInfo {
    std::string Language, CodecName;
};

// The probe and its description text. Owns the context it opened; an attached context stays with
// its owner, who must keep it open while it is attached. The libraries of ProbeLibraries must be
// bound while a file is open.
class TCustomAVProbe {
public:
    TCustomAVProbe() = default;
    virtual ~TCustomAVProbe();
    TCustomAVProbe(const TCustomAVProbe&) = delete;
    TCustomAVProbe& operator=(const TCustomAVProbe&) = delete;

    // The probe's libraries (ProbeLibraries) through the process-wide loader; APath is the
    // folder tried first (empty: the system's search order). UnloadAVLib closes the file first.
    bool LoadAVLib(const std::string& APath);
    bool AVLibLoaded() const;
    void UnloadAVLib();

    // Opens AFileName (UTF-8), with the named input format unless AFormatName is empty, and reads
    // its stream information. False with LastErrMsg set; the probe is then closed.
    bool LoadFile(const std::string& AFileName, const std::string& AFormatName = "");
    virtual void CloseFile();
    AVFormatContext* FileHandle() const { return FFileHandle; }
    // Attaches an opened input read-only (null closes): it can be described, not seeked or
    // decoded, and it is not closed by the probe.
    void SetFileHandle(AVFormatContext* AHandle);

    const std::string& FileName() const { return FFileName; }
    std::int64_t FileSize() const { return FFileSize; }
    const std::string& ForceFormat() const { return FForceFormat; }
    std::string FormatName() const;
    std::string FormatLongName() const;
    int StreamCount() const { return FStreamCount; }
    int ProgramCount() const { return FProgramCount; }
    int AudioStreamCount() const { return FAudioStreamCount; }
    int VideoStreamCount() const { return FVideoStreamCount; }
    int SubtitleStreamCount() const { return FSubtitleStreamCount; }
    int FirstAudioStreamIndex() const { return FFirstAudioStreamIndex; }
    int FirstVideoStreamIndex() const { return FFirstVideoStreamIndex; }
    int FirstSubtitleStreamIndex() const { return FFirstSubtitleStreamIndex; }
    const std::string& LastErrMsg() const { return FLastErrMsg; }

    TFileStreamInfo FileStreamInfo();
    // AStreamIndex -1 means the first stream of the kind. The time-base correction of a stream
    // whose denominator is 0 is stored in the stream.
    TAudioStreamInfo GetAudioStreamInfo(int AStreamIndex);
    TVideoStreamInfo GetVideoStreamInfo(int AStreamIndex);
    TSubtitleStreamInfo GetSubtitleStreamInfo(int AStreamIndex);
    TAudioStreamInfo FirstAudioStreamInfo() { return GetAudioStreamInfo(-1); }
    TVideoStreamInfo FirstVideoStreamInfo() { return GetVideoStreamInfo(-1); }
    TSubtitleStreamInfo FirstSubtitleStreamInfo() { return GetSubtitleStreamInfo(-1); }
    bool IsAudioStream(int AStreamIndex);
    bool IsVideoStream(int AStreamIndex);
    bool IsSubtitleStream(int AStreamIndex);

    // The multi-line description (lines end in CR LF); empty without a file.
    std::string FileInfoText();

protected:
    // LastErrMsg := AText, logged at the engine level of the library level ALevel.
    void ReportError(int ALevel, const std::string& AText);
    // Raises FFmpegException naming the first of avCodec, avFormat, avUtil, swScale not bound.
    static void CheckLibrariesLoaded();
    virtual void RefreshStreamInfo();
    bool OwnHandle() const { return FOwnHandle; }
    // The stream at AStreamIndex when a file is open and the index is valid; else null, with
    // "file not loaded." (ALevel 24) or "stream index #%d is invalid." (ALevel 16) reported.
    AVStream* ValidStream(int AStreamIndex);

private:
    // AType: the libraries' media type number.
    AVStream* StreamOfKind(int AStreamIndex, int AType, const char* AKind);
    bool IsStreamOfType(int AStreamIndex, int AType);
    std::int64_t ReadFileSize() const;
    std::string StreamInfoLine(int AIndex);
    std::string ProgramLines(const AVProgram* AProgram);

    struct TOwnedInput; // the input the probe opened itself, with its custom I/O
    AVFormatContext* FFileHandle = nullptr;
    std::unique_ptr<TOwnedInput> FOwnedInput; // set when the probe opened FFileHandle itself
    bool FOwnHandle = false;
    std::string FFileName;
    std::string FLastErrMsg;
    std::string FForceFormat;
    std::int64_t FFileSize = -1;
    int FStreamCount = -1;
    int FProgramCount = -1;
    int FAudioStreamCount = -1;
    int FVideoStreamCount = -1;
    int FSubtitleStreamCount = -1;
    int FFirstAudioStreamIndex = -1;
    int FFirstVideoStreamIndex = -1;
    int FFirstSubtitleStreamIndex = -1;
};

enum TPictureType { ptUnknown, ptI, ptP, ptB, ptS, ptSI, ptSP, ptBI };

// The picture the probe holds. Picture points into the probe's own buffer (Buffer, Size bytes),
// valid until the next decode, seek or close.
struct TFrameInfo {
    int PixFmt = kNoFormat; // the libraries' pixel format number
    int Width = -1;
    int Height = -1;
    bool IsKeyFrame = false;
    TPictureType PictureType = ptUnknown;
    std::int64_t PTS = kNoTimeStamp;         // µs from the stream's start
    std::int64_t OriginalDTS = kNoTimeStamp; // the packet's, in stream units
    std::int64_t OriginalPTS = kNoTimeStamp;
    int StreamIndex = -1;
    std::int64_t Position = -1; // byte position of the file when the decode began
    bool Ready = false;
    TPicturePlanes Picture;
    const std::uint8_t* Buffer = nullptr;
    int Size = -1;
};

enum TSeekFlag { sfBackward, sfByte, sfAny, sfFrame };

// A set of TSeekFlag; its bits are the libraries' seek flags (1, 2, 4, 8).
class TSeekFlags {
public:
    constexpr TSeekFlags() = default;
    constexpr TSeekFlags(std::initializer_list<TSeekFlag> flags) {
        for (TSeekFlag f : flags)
            FBits |= 1 << f;
    }
    constexpr bool Contains(TSeekFlag f) const { return (FBits & (1 << f)) != 0; }
    constexpr TSeekFlags With(TSeekFlag f) const { return FromBits(FBits | (1 << f)); }
    constexpr TSeekFlags Without(TSeekFlag f) const { return FromBits(FBits & ~(1 << f)); }
    constexpr int LibraryFlags() const { return FBits; }

private:
    static constexpr TSeekFlags FromBits(int bits) {
        TSeekFlags r;
        r.FBits = bits;
        return r;
    }
    int FBits = 0;
};

// The probe with frame access: seeking and decoding the video streams of a file it opened itself.
// Decoders are opened and closed under the codec lock.
class TAVProbe : public TCustomAVProbe {
public:
    TAVProbe();
    ~TAVProbe() override;

    void CloseFile() override;

    // Seeks to APTS (µs from the seek stream's start, or bytes with sfByte) and drops the held
    // picture. Raises FFmpegException for an attached input.
    bool Seek(std::int64_t APTS, TSeekFlags ASeekFlags = {});
    // AStreamIndex -1: the stream decoded before, else the first video stream. Each raises
    // FFmpegException for an attached input.
    bool Decode(int AStreamIndex = -1);
    bool DecodeNextKeyFrame(int AStreamIndex = -1);
    bool DecodePreviousKeyFrame(int AStreamIndex = -1);
    bool DecodePreviousFrame(int AStreamIndex = -1);
    // Holds the picture of the decoded (else the first video) stream shown at APTS (µs from the
    // stream's start): the first picture that starts at most half a picture before APTS, or the
    // last picture when the stream ends before; APTS <= 0 gives the first picture. It comes from
    // the pictures kept since the last key frame when it lies behind the held one, from decoding
    // on when it lies ahead in the same key-frame interval, else from a seek to the key frame
    // before APTS (else after it, else to any picture) and decoding forward. On the way the
    // pictures long before APTS that no other picture refers to are not decoded, and only the
    // picture shown is copied. Raises FFmpegException for an attached input.
    bool DecodeAt(std::int64_t APTS);
    // The held picture as a bitmap of its size; without one (or when it cannot be converted)
    // false, ABitmap then holds a black picture of that size when there is one.
    bool CopyToBitmap(TBitmap& ABitmap);

    const TFrameInfo& FrameInfo() const { return FPicture; }
    // The file is a single picture (an image demuxer): it has one picture and cannot be seeked.
    bool IsStillImage() const;
    // The end of the file was reached (named Eof: EOF is the C library's macro).
    bool Eof() const { return FEOF; }
    // The file reader's byte position; -1 with "cannot get position" without a byte reader.
    std::int64_t Position();

protected:
    void RefreshStreamInfo() override;

private:
    bool CheckSeekable(bool ASeeking);
    bool SelectDecodeStream(int AStreamIndex);
    bool OpenStreamDecoder();
    void CloseDecoder();
    bool StorePicture(const AVFrame* AFrame, std::int64_t APosition);
    const AVFrame* NextPicture(std::int64_t& APosition);
    void SendPacket(const AVPacket& APacket);
    bool DecodeOnTo(std::int64_t AReached, std::int64_t ASkipBefore);
    bool LastPictureMayBeSkipped() const;
    bool KeyFrameBeforeIsPassed(std::int64_t APTS) const;
    std::int64_t StreamTime(std::int64_t ATimeStamp) const;
    std::int64_t PictureTime(const AVFrame* AFrame) const;
    void ResetPicture();
    std::int64_t ReaderPosition() const;
    std::int64_t FrameDuration() const;

    struct TDecoder; // the decoder, its frame and packet, the picture buffer, the RGB scaler
    std::unique_ptr<TDecoder> FDecoder;
    int FCodecStream = -1;  // stream the decoder decodes
    bool FDraining = false; // the end of the file was handed to the decoder
    int FSeekIndex = -1;
    std::int64_t FStartTime = 0;
    int FDecodeIndex = -1;
    bool FEOF = false;
    TFrameInfo FPicture;
    std::int64_t FLastPTS = kNoTimeStamp;
    // While DecodeOnTo runs: pictures shown before this time are decoded only where others refer
    // to them, and not kept; kNoTimeStamp decodes and keeps every picture.
    std::int64_t FSkipBefore = kNoTimeStamp;
    std::int64_t FSkippedTo = kNoTimeStamp; // the latest time a packet was sent to be skipped
};

} // namespace lumavid

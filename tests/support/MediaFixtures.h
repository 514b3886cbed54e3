#pragma once

// Test fixtures made at test time: temporary folders and small media files encoded through the
// engine's loader (no committed media, no outside tools).

extern "C" {
#include <libavutil/pixfmt.h>
#include <libavutil/rational.h>
}

#include "engine/loudness/LoudnessGain.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace lumavid::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TTempFolder {
public:
    TTempFolder();
    ~TTempFolder();
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    const std::filesystem::path& Path() const { return FPath; }
    // Path of name inside the folder, as UTF-8 text.
    std::string File(const std::string& name) const { return (FPath / name).string(); }

private:
    std::filesystem::path FPath;
};

// What the video of MakeMediaFile shows.
enum class TPictureKind {
    Moving, // a gradient with a white square that moves one step per frame
    Noise,  // grain over the moving picture, new in every frame: what costs an encoder most
    Still,  // the first picture held, with a camera's faint grain: what costs an encoder least
};

// What MakeMediaFile writes: a drawn test picture (see TPictureKind) and a sine tone.
struct TMediaSpec {
    // Muxer name ("mp4", "avi", "matroska", "mpeg", "wav", "mp3", "image2" ...); empty: chosen by
    // the file's extension.
    std::string Container;
    bool Video = true; // a container that takes only audio (or cover art) gets no video unless
    bool Audio = true; // VideoCodec names one
    // Encoder names; empty: the container's default codec.
    std::string VideoCodec;
    std::string AudioCodec;
    int Width = 160;
    int Height = 120;
    AVRational FrameRate{25, 1};
    int KeyFrameInterval = 12; // pictures from one key frame to the next
    TPictureKind Picture = TPictureKind::Moving;
    std::string X264Preset = "ultrafast";
    AVPixelFormat PixelFormat = AV_PIX_FMT_NONE; // none: the encoder's first format
    int SampleRate = 44100;                      // the encoder's first rate when it lacks this one
    int Channels = 2;
    double ToneFrequency = 440;
    double Duration = 1.0; // seconds
    // Seconds added to the timestamps of the second half of every stream (a forward jump).
    double TimestampJump = 0;
    // The audio packets' timestamps are multiplied by this: below 1 they say the audio is
    // shorter than its samples are.
    double AudioTimeScale = 1;
    // B-frames the video encoder may use (the decoder then holds the last picture until the
    // end of input).
    int MaxBFrames = 0;
    // Index of a video packet whose payload is overwritten with garbage; negative: none.
    int DamagedVideoPacket = -1;
    // Bytes kept of the written file; negative keeps all.
    std::int64_t TruncateTo = -1;
    // Bytes of the written file overwritten as a damaged copy has them (none by default).
    struct TDamage {
        int Count = 0;       // bytes overwritten from the position At
        double At = 0.5;     // fraction of the file's size where the damage starts
        bool Random = false; // random bytes from a generator seeded with Seed; else zeros
        unsigned Seed = 1;
        // When not empty, the damage starts Offset bytes past the first occurrence of these
        // bytes at or after At (a start code, to hit a header).
        std::string Marker;
        int Offset = 0;
    } Damage;
    // Encoder of a subtitle stream with two cues, at 0.2-0.5 s and 0.6-0.9 s; empty: none.
    // "dvdsub" and "dvbsub" get a small paletted picture, text encoders ("subrip", "ass" ...)
    // the lines "First cue" and "Second cue".
    std::string SubtitleCodec;
    // When not empty, the audio repeats these 16-bit values (channels interleaved) in place of the
    // tone; exact for 16-bit sample formats, scaled by 1/32768 for the others.
    std::vector<std::int16_t> SamplePattern;
};

// A video stream without a container (MPEG-1, 202x138 at 24000/1001, no sound) as cameras of
// its day wrote it: its sequence header claims the largest bit rate it can write, so the
// libraries' guess from the file size makes it last hundredths of a second.
TMediaSpec ElementaryMpeg1Stream(double seconds);

// Writes path (UTF-8; names outside the locale's character set go through the "unicode" file
// protocol). Loads the converter's libraries when needed; raises FFmpegException naming the step
// that failed.
void MakeMediaFile(const std::string& path, const TMediaSpec& spec = {});
// One picture; the format follows the extension (.jpg, .png, .bmp ...).
void MakeStillImage(const std::string& path, int width = 160, int height = 120);

// What a file holds, read back with avformat_find_stream_info.
struct TStreamFacts {
    int Type; // AVMediaType
    std::string Codec;
    int Format; // AVPixelFormat or AVSampleFormat
    int Width, Height;
    int SampleRate, Channels;
};
struct TMediaFacts {
    std::string Format;    // the demuxer's name
    std::int64_t Duration; // microseconds; AV_NOPTS_VALUE when unknown
    std::vector<TStreamFacts> Streams;
    const TStreamFacts* Find(int type) const;
};
// Raises FFmpegException when the file cannot be opened or probed.
TMediaFacts ReadMediaFacts(const std::string& path);

// The sizes of the packets of the file's first stream of type (AVMediaType), in file order: a
// stream copied from another file has the same sizes.
std::vector<int> PacketSizes(const std::string& path, int type);
// Decodes every video and audio packet of the file; returns how many the decoders refused.
int DecodeErrors(const std::string& path);

// The integrated loudness and true peak of the file's first audio stream, as the EBU R128 meter of
// the libraries measures them.
TLoudnessMeasure MeasureFileLoudness(const std::string& path);

// The SSIM of the first video stream of coded against that of source from sourceStart seconds on,
// scaled to the coded size, each coded picture paired with the source picture shown at its time
// (both timed from their first picture): the mean over the coded pictures, as the libraries' ssim
// filter scores them.
double MeasureFileSsim(const std::string& coded, const std::string& source,
                       double sourceStart = 0);

// One stretch of a made-up sound: tones of equal amplitude (linear, full scale 1) and voice-band
// noise (under 2 kHz) in short bursts four times a second, as syllables are; a part with neither
// is a pause.
struct TSoundPart {
    double Seconds;
    std::vector<double> Tones; // Hz
    double ToneAmplitude = 0;
    double NoiseAmplitude = 0; // standard deviation at the top of a burst
};
// The parts one after the other as a TMediaSpec::SamplePattern, the same on every channel.
std::vector<std::int16_t> SoundPattern(const std::vector<TSoundPart>& parts, int sampleRate,
                                       int channels);

} // namespace lumavid::test

#pragma once

// The converter's option state: everything the option parser changes while a task is filled, with
// the defaults a new task starts from. Opening an input and creating an output read it and consume
// parts of it; the transcode reads the rest.

#include "engine/options/OptionRecords.h" // MAX_FILES
#include "engine/runtime/AVResources.h"
#include "engine/runtime/EntryPoints.h"

#include <array>
#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lumavid {

inline constexpr int MAX_STREAMS = 20;        // streams per input for time-stamp scaling
inline constexpr int MAX_STREAM_MAPS = 400;   // "map" entries per task
inline constexpr int MAX_META_DATA_MAPS = 20; // "map_meta_data" entries per task
inline constexpr int64_t NoRecordingLimit = INT64_MAX;
inline constexpr float AudioQScaleNotSet = -99999.0f;

// One "map" entry: output stream fed by input file.stream, synchronised to syncfile.syncstream.
struct TStreamMap {
    int file_index = 0;
    int stream_index = 0;
    int sync_file_index = 0;
    int sync_stream_index = 0;
    bool operator==(const TStreamMap&) const = default;
};

// One "map_meta_data" entry: metadata of input in_file copied to output out_file.
struct TMetaDataMap {
    int out_file = 0;
    int in_file = 0;
    bool operator==(const TMetaDataMap&) const = default;
};

using TQuantMatrix = std::array<uint16_t, 64>;

// Frame-limit slots of Fmax_frames.
enum TFrameLimitKind { fkVideo, fkAudio, fkData, fkSubtitle };

// Plain values only, so that a default-constructed state is the reset state.
struct TOptionState {
    // Container and files
    std::string Flast_asked_format;
    int Fpgmyuv_compatibility_hack = 0;
    std::vector<TStreamMap> Fstream_maps;
    std::vector<TMetaDataMap> Fmeta_data_maps;
    std::vector<std::pair<std::string, std::string>> Fmetadata; // tags for the next output
    int64_t Frecording_time = NoRecordingLimit;                 // µs
    int64_t Fstart_time = 0;                                    // µs
    int64_t Frec_timestamp = 0;                                 // seconds since 1970
    int64_t Finput_ts_offset = 0;                               // µs, for the next input
    std::array<std::array<double, MAX_STREAMS>, MAX_FILES> Finput_files_ts_scale{};
    int64_t Flimit_filesize = 0; // bytes, 0 = no limit
    int Fopt_programid = 0;
    float Fmux_preload = 0.5f;   // seconds
    float Fmux_max_delay = 0.7f; // seconds
    bool Floop_input = false;
    int Floop_output = -1;

    // Video
    int Fframe_width = 0;
    int Fframe_height = 0;
    float Fframe_aspect_ratio = 0;
    AVPixelFormat Fframe_pix_fmt = AV_PIX_FMT_NONE;
    int Fframe_padtop = 0, Fframe_padbottom = 0, Fframe_padleft = 0, Fframe_padright = 0;
    std::array<uint8_t, 3> Fpadcolor{16, 128, 128}; // Y, U, V
    int Fframe_topBand = 0, Fframe_bottomBand = 0, Fframe_leftBand = 0, Fframe_rightBand = 0;
    std::array<int, 4> Fmax_frames{INT_MAX, INT_MAX, INT_MAX, INT_MAX}; // TFrameLimitKind
    AVRational Fframe_rate{0, 0};                                       // 0/0: not set
    float Fvideo_qscale = 0;
    std::optional<TQuantMatrix> Fintra_matrix, Finter_matrix;
    std::optional<std::string> Fvideo_rc_override_string;
    bool Fvideo_disable = false;
    int Fvideo_discard = 0;
    std::optional<std::string> Fvideo_codec_name;
    int Fvideo_stream_copy = 0;
    uint32_t Fvideo_codec_tag = 0;
    std::string Fvideo_language;
    std::vector<std::string> Fvideo_bitstream_filters;
    bool Fsame_quality = false;
    bool Fdo_deinterlace = false;
    int Ftop_field_first = -1;
    int Fme_threshold = 0;
    int Fintra_dc_precision = 8;
    bool Fqp_hist = false;
    std::string Fvfilters;
    bool Fintra_only = false;
    int Fvideo_global_header = 0;
    int Fvideo_channel = 0;
    std::optional<std::string> Fvideo_standard;
    bool Fforce_fps = false;
    std::vector<std::vector<std::string>> Fframe_hooks; // arguments of each added frame hook
    bool Fusing_vhook = false;

    // Audio
    AVSampleFormat Faudio_sample_fmt = AV_SAMPLE_FMT_NONE;
    bool Faudio_disable = false;
    std::optional<std::string> Faudio_codec_name;
    int Faudio_stream_copy = 0;
    uint32_t Faudio_codec_tag = 0;
    std::string Faudio_language;
    std::vector<std::string> Faudio_bitstream_filters;
    int Faudio_sample_rate = 44100;
    int64_t Fchannel_layout = 0; // channel mask
    float Faudio_qscale = AudioQScaleNotSet;
    int Faudio_channels = 2;
    int Faudio_volume = 256;
    // Integrated loudness (LUFS) the decoded audio is brought to; none: left as it is.
    std::optional<double> Floudness_target;
    // Video coded to a quality: Fquality_target of the metric Fquality_metric, by the encoder's
    // constant-quality setting Fquality_setting, searched for at the run's start when none is set.
    std::optional<double> Fquality_target;
    std::string Fquality_metric = "ssim";
    std::optional<double> Fquality_setting;

    // Subtitles
    bool Fsubtitle_disable = false;
    std::optional<std::string> Fsubtitle_codec_name;
    int Fsubtitle_stream_copy = 0;
    uint32_t Fsubtitle_codec_tag = 0;
    std::string Fsubtitle_language;
    std::vector<std::string> Fsubtitle_bitstream_filters;

    // Run behaviour
    bool Fdo_hex_dump = false, Fdo_pkt_dump = false;
    bool Fdo_psnr = false;
    int Fdo_pass = 0;
    std::string Fpass_logfilename_prefix;
    int Fvideo_sync_method = -1;
    int Faudio_sync_method = 0;
    float Faudio_drift_threshold = 0.1f;
    bool Fcopy_ts = false;
    bool Fopt_shortest = false;
    std::optional<std::string> Fvstats_filename;
    int Fcopy_initial_nonkeyframes = 0;
    bool Frate_emu = false;
    bool Fexit_on_error = false;
    int Fverbose = 1;
    int Fthread_count = 1;
    bool Finput_sync = false;
    float Fdts_delta_threshold = 10;
    unsigned Fsws_flags = SWS_BICUBIC;
    int Fbit_buffer_size = 262144;

    // Counters of one run, added to by the transcode.
    int64_t Fvideo_size = 0, Faudio_size = 0, Fextra_size = 0;
    int Fnb_frames_dup = 0, Fnb_frames_drop = 0;
};

// The option contexts on which generic library options are set before any real context exists,
// and the remembered names. Private options of a particular codec or format cannot live on these
// generic contexts: they are remembered with their values per media type or for the formats.
struct TFFOptions {
    // Indexed by AVMediaType: video, audio, data, subtitle, attachment.
    std::array<TCodecContextPtr, AVMEDIA_TYPE_NB> avcodec_opts;
    TOutputFormatContextPtr avformat_opts; // a bare context: no format, no file
    TSwsContextPtr sws_opts; // made when a scaler option is first set: most jobs set none
    // Generic option names set so far (canonical names, in order), each with the contexts it was
    // set on: bit t for avcodec_opts[t], FormatContextBit, ScalerContextBit.
    struct TRememberedName {
        std::string name;
        unsigned contexts = 0;
    };
    static constexpr unsigned FormatContextBit = 1u << AVMEDIA_TYPE_NB;
    static constexpr unsigned ScalerContextBit = FormatContextBit << 1;
    std::vector<TRememberedName> opt_names;
    std::array<TDictionaryPtr, AVMEDIA_TYPE_NB> codec_private; // name -> value per media type
    TDictionaryPtr format_private;

    // Allocates fresh contexts with the libraries' defaults and forgets every remembered option.
    void Init();
    void Clear();
    // Whether name is an option of the scaler.
    static bool IsScalerOption(const std::string& name);
    // The context scaler options are set on, made on first use.
    SwsContext* ScalerOptions();
    // The scaler flags set as an option, or fallback when none were.
    unsigned ScalerFlags(unsigned fallback) const;
};

} // namespace lumavid

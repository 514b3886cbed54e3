// HD Photo (JPEG XR) snapshots through libjxr: the picture is coded losslessly from its 24-bit BGR
// pixels into a growing memory stream.

#include "preview/snapshot/ImageEncoders.h"

// clang-format off
#include <cstring>
#include <memory>
#include <JXRGlue.h> // last: it defines macros such as min and max
// clang-format on

namespace lumavid {

namespace {

// A libjxr output stream over a byte vector. The encoder moves back to patch offsets, so the
// file is as long as the furthest byte written.
struct TVectorStream {
    WMPStream Stream{}; // first: the library sees a WMPStream*
    std::vector<std::uint8_t>* Bytes = nullptr;
    size_t Position = 0;

    static TVectorStream* Of(WMPStream* stream) { return reinterpret_cast<TVectorStream*>(stream); }

    static ERR Close(WMPStream** stream) {
        delete Of(*stream);
        *stream = nullptr;
        return WMP_errSuccess;
    }
    static Bool EndOfStream(WMPStream* stream) {
        return Of(stream)->Position >= Of(stream)->Bytes->size();
    }
    static ERR Read(WMPStream*, void*, size_t) { return WMP_errFileIO; }
    static ERR Write(WMPStream* stream, const void* data, size_t size) {
        TVectorStream* self = Of(stream);
        std::vector<std::uint8_t>& bytes = *self->Bytes;
        if (bytes.size() < self->Position + size) bytes.resize(self->Position + size);
        std::memcpy(bytes.data() + self->Position, data, size);
        self->Position += size;
        return WMP_errSuccess;
    }
    static ERR SetPos(WMPStream* stream, size_t position) {
        Of(stream)->Position = position;
        return WMP_errSuccess;
    }
    static ERR GetPos(WMPStream* stream, size_t* position) {
        *position = Of(stream)->Position;
        return WMP_errSuccess;
    }

    // A new stream; the encoder that takes it closes (and so frees) it.
    static WMPStream* Create(std::vector<std::uint8_t>& bytes) {
        auto* self = new TVectorStream;
        self->Bytes = &bytes;
        self->Stream.Close = Close;
        self->Stream.EOS = EndOfStream;
        self->Stream.Read = Read;
        self->Stream.Write = Write;
        self->Stream.SetPos = SetPos;
        self->Stream.GetPos = GetPos;
        return &self->Stream;
    }
};

struct TEncoderRelease {
    void operator()(PKImageEncode* encoder) const { encoder->Release(&encoder); }
};

TEncodedImage JxrFailure(const char* step, ERR error) {
    return {
        false, {}, std::string("HD Photo: ") + step + " failed (" + std::to_string(error) + ")"};
}

CWMIStrCodecParam LosslessParameters() {
    CWMIStrCodecParam parameters;
    std::memset(&parameters, 0, sizeof(parameters));
    parameters.cfColorFormat = YUV_444;
    parameters.bdBitDepth = BD_LONG;
    parameters.bfBitstreamFormat = FREQUENCY;
    parameters.bProgressiveMode = TRUE;
    parameters.olOverlap = OL_ONE;
    parameters.sbSubband = SB_ALL;
    parameters.uiDefaultQPIndex = 1; // lossless
    return parameters;
}

} // namespace

TEncodedImage EncodeHdPhoto(const TBitmap& picture) {
    TEncodedImage result;
    PKImageEncode* raw = nullptr;
    if (ERR error = PKImageEncode_Create_WMP(&raw); Failed(error))
        return JxrFailure("creating the encoder", error);
    std::unique_ptr<PKImageEncode, TEncoderRelease> encoder(raw);
    CWMIStrCodecParam parameters = LosslessParameters();
    WMPStream* stream = TVectorStream::Create(result.Bytes);
    if (ERR error = encoder->Initialize(encoder.get(), stream, &parameters, sizeof(parameters));
        Failed(error)) {
        if (encoder->pStream != stream) TVectorStream::Close(&stream); // else the encoder's
        return JxrFailure("initializing", error);
    }
    encoder->SetPixelFormat(encoder.get(), GUID_PKPixelFormat24bppBGR);
    encoder->SetSize(encoder.get(), picture.Width(), picture.Height());
    encoder->SetResolution(encoder.get(), 96.0f, 96.0f);
    // The library does not change the pixels; its interface is not const.
    auto* pixels = const_cast<std::uint8_t*>(picture.Bits());
    if (ERR error = encoder->WritePixels(encoder.get(), static_cast<U32>(picture.Height()), pixels,
                                         static_cast<U32>(picture.Stride()));
        Failed(error))
        return JxrFailure("coding", error);
    encoder.reset(); // closes the stream: the file is complete
    result.Ok = true;
    return result;
}

} // namespace lumavid

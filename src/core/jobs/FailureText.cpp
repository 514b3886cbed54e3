/*
 * Turns engine failure messages into words for a user by searching them for known phrases.
 * PlainReason tries the causes in a fixed order and the first match decides; for encoder and
 * header failures it also digs out the library's own reason, which follows the engine's text.
 * FailureLine works on its own path: WithoutSubject strips the file name where it introduces a
 * message, and NamesPath then tells whether the name still has to be put in front. The phrases
 * must match the messages' wording exactly, or the message passes through unexplained.
 */
#include "core/jobs/FailureText.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace lumavid {

namespace {

// The system's reasons that say all a user needs, as the C library words them.
constexpr std::array<std::string_view, 8> kSystemReasons = {
    "No space left on device", "Disk quota exceeded",      "Permission denied",
    "Read-only file system",   "File too large",           "File name too long",
    "Operation not permitted", "No such file or directory"};

// The engine's wording of its own failures.
constexpr std::string_view kNoStream = "does not contain any stream";
constexpr std::string_view kEncoderOpen = "Error while opening encoder";
// The end of the engine's sentence about the encoder; ReasonAfter takes what follows it as the
// library's reason.
constexpr std::string_view kEncoderHint = "width or height";
constexpr std::string_view kHeader = "Could not write header";

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    // The unsigned char parameter matters: std::tolower is undefined for the negative values that
    // bytes of non-ASCII text can have as plain char.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return lower;
}

std::string WithoutCarriageReturns(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

// What the library logged after the engine's own text ("...: reason"), or empty.
std::string ReasonAfter(const std::string& message, std::string_view marker) {
    const std::size_t at = message.find(marker);
    if (at == std::string::npos) return {};
    std::size_t from = at + marker.size();
    // When the marker ends the message, from equals its size; compare then sees an empty piece and
    // reports a difference instead of throwing.
    if (message.compare(from, 2, ": ") != 0) return {};
    return message.substr(from + 2);
}

// The first run of digits after "sample rate" in text, or empty.
std::string RateIn(const std::string& lower) {
    std::size_t at = lower.find("sample rate");
    if (at == std::string::npos) return {};
    at = lower.find_first_of("0123456789", at);
    if (at == std::string::npos) return {};
    const std::size_t end = lower.find_first_not_of("0123456789", at);
    // If the digits run to the end of the text, end is npos, and the huge count makes substr take
    // the rest.
    return lower.substr(at, end - at);
}

// "WxH" as the text shows a picture size, or empty.
std::string PictureSizeIn(const std::string& text) {
    // Goes on to the next x until one has digits on both sides: in "max 1921x1080" the x of "max"
    // is passed over and "1921x1080" is returned.
    for (std::size_t x = text.find('x'); x != std::string::npos; x = text.find('x', x + 1)) {
        std::size_t left = x, right = x + 1;
        while (left > 0 && std::isdigit(static_cast<unsigned char>(text[left - 1])))
            --left;
        while (right < text.size() && std::isdigit(static_cast<unsigned char>(text[right])))
            ++right;
        if (left < x && right > x + 1) return text.substr(left, right - left);
    }
    return {};
}

std::string EncoderReason(const std::string& reason) {
    const std::string lower = Lower(reason);
    if (Contains(lower, "sample rate")) {
        const std::string rate = RateIn(lower);
        return rate.empty() ? "the encoder does not support the sample rate"
                            : "the encoder does not support the sample rate of " + rate + " Hz";
    }
    if (Contains(lower, "sample format")) return "the encoder does not support the sample format";
    if (Contains(lower, "channel layout") || Contains(lower, "channels"))
        return "the encoder does not support the number of channels";
    // "size" is a loose word, so the sample and channel tests come first: "frame size too small
    // for this sample rate" is reported as a sample rate problem.
    for (std::string_view word : {"width", "height", "dimension", "picture size", "size"})
        if (Contains(lower, word)) {
            const std::string size = PictureSizeIn(reason);
            return size.empty() ? "invalid picture size for the encoder"
                                : "invalid picture size " + size + " for the encoder";
        }
    if (Contains(lower, "pixel format")) return "the encoder does not support the pixel format";
    return reason.empty() ? "the encoder does not accept the profile's settings"
                          : "the encoder does not accept the profile's settings: " + reason;
}

// The muxer's own reason for refusing a header: the text in the last parentheses after the
// system's text, as the engine appends it.
std::string HeaderReason(const std::string& message) {
    std::string after = ReasonAfter(message, "(incorrect codec parameters ?)");
    // The text from the first " (" up to the closing parenthesis at the very end is kept: "Invalid
    // argument (bad tag)" gives "bad tag". The 3 taken off the length are the space and the two
    // parentheses.
    const std::size_t open = after.find(" (");
    if (open == std::string::npos || after.empty() || after.back() != ')') return {};
    return after.substr(open + 2, after.size() - open - 3);
}

// What a message of the program adds after its cause ("; the output is kept as ..."): the user
// needs it beside the plain cause.
std::string Addendum(const std::string& message) {
    const std::size_t at = message.find("; ");
    // The "; " stays in the result, so it can be appended directly to the cause.
    return at == std::string::npos ? std::string() : message.substr(at);
}

} // namespace

std::string PlainReason(const std::string& message, bool audioOnly) {
    // The system's reasons are tried first, so a header that could not be written because of "No
    // space left on device" is reported as the full disk, not as a codec settings problem.
    for (std::string_view reason : kSystemReasons)
        if (Contains(message, reason)) return std::string(reason) + Addendum(message);
    if (Contains(message, kNoStream))
        return audioOnly ? "has no audio stream for an audio-only profile"
                         : "has no stream that the profile can convert";
    if (Contains(message, kEncoderOpen)) return EncoderReason(ReasonAfter(message, kEncoderHint));
    if (Contains(message, kHeader)) {
        const std::string reason = HeaderReason(message);
        return reason.empty()
                   ? "the output format does not accept the profile's codec settings"
                   : "the output format does not accept the profile's codec settings: " + reason;
    }
    return WithoutCarriageReturns(message);
}

std::string WithoutSubject(const std::string& subject, const std::string& message) {
    std::string text = WithoutCarriageReturns(message);
    const std::string named = subject + ": ";
    // An empty subject would make ": " the text to remove, hence the test. Each pass either
    // shortens the text or moves from forward, so the loop ends.
    for (std::size_t from = 0, at;
         !subject.empty() && (at = text.find(named, from)) != std::string::npos;) {
        // At position 0 there is nothing before the match, and at - 1 would wrap around.
        const std::size_t space = at == 0 ? std::string::npos : text.rfind(' ', at - 1);
        const std::size_t start = space == std::string::npos ? 0 : space + 1;
        // The subject itself, or a path that ends with it.
        if (start == at || text[at - 1] == '/')
            text.erase(start, at + named.size() - start);
        else
            from = at + 1;
    }
    return text;
}

bool NamesPath(const std::string& text, const std::string& path) {
    static const std::string ends = " \t\n:;,)\"'";
    for (std::size_t at = text.find(path); !path.empty() && at != std::string::npos;
         at = text.find(path, at + 1)) {
        const std::size_t after = at + path.size();
        // A slash counts as a word start, so "/x/cut.wav" names "cut.wav", but "recut.wav" and
        // "cut.wav2" do not.
        const bool startsWord = at == 0 || text[at - 1] == ' ' || text[at - 1] == '"' ||
                                text[at - 1] == '\'' || text[at - 1] == '/';
        if (startsWord && (after == text.size() || ends.find(text[after]) != std::string::npos))
            return true;
    }
    return false;
}

std::string FailureLine(const std::string& subject, const std::string& message) {
    const std::string text = WithoutSubject(subject, message);
    // For "cut.wav", the message "cut.wav: cannot read /x/cut.wav" is first cut to "cannot read
    // /x/cut.wav"; that still names the file, so nothing is put in front.
    return NamesPath(text, subject) ? text : subject + ": " + text;
}

} // namespace lumavid

/*
 * Converts text between UTF-8, UTF-16LE and the character sets iconv knows, substituting what
 * cannot be converted. DecodeUtf8 is the one reader of UTF-8, used to validate, to clean and to
 * skip characters, and AppendUtf8 is its counterpart for writing. The charset functions open an
 * iconv descriptor for each call and run it through ConvertAll. When the charset is UTF-8 or
 * cannot be opened, CharsetToUtf8 and Utf8ToCharset only sanitize the text.
 */
#include "base/TextEncoding.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <langinfo.h>
#include <memory>
#include <strings.h>

namespace lumavid {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Writes cp in its shortest form, six bits to each trailing byte: U+20AC becomes E2 82 AC.
// Surrogates and values above 0x10FFFF are not checked for, so callers must have replaced them
// already.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes the code point at text[pos] and advances pos past it. A malformed sequence yields
// U+FFFD and advances by one byte, so decoding always makes progress.
char32_t DecodeUtf8(std::string_view text, size_t& pos, bool& valid) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    valid = true;
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    int length = 0;
    // minimum is the smallest code point that needs this length. It exposes overlong forms: C0 80
    // decodes to 0, below 0x80, and is rejected.
    char32_t cp = 0, minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07, minimum = 0x10000;
    }
    // Length 0 means a stray continuation byte or a lead of F8 and above. Testing the size here
    // keeps the loop below from reading past the end.
    if (length == 0 || pos + length > text.size()) {
        ++pos, valid = false;
        return kReplacement;
    }
    for (int i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[pos + i]);
        // Only the lead byte is given up, so good text after a broken sequence survives: E2 41 42
        // yields U+FFFD, then A and B.
        if ((next & 0xC0) != 0x80) {
            ++pos, valid = false;
            return kReplacement;
        }
        cp = (cp << 6) | (next & 0x3F);
    }
    // Well-formed bits can still name no character: F4 90 80 80 gives 0x110000, past the last code
    // point, and ED A0 80 gives the surrogate D800.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos, valid = false;
        return kReplacement;
    }
    pos += length;
    return cp;
}

std::string SanitizeUtf8(std::string_view text) {
    std::string out;
    // Only a first guess: a bad byte grows to the three bytes of U+FFFD, and the string then
    // extends itself.
    out.reserve(text.size());
    bool valid;
    for (size_t pos = 0; pos < text.size();)
        AppendUtf8(out, DecodeUtf8(text, pos, valid));
    return out;
}

bool IsUtf8Name(const std::string& charset) {
    return strcasecmp(charset.c_str(), "UTF-8") == 0 || strcasecmp(charset.c_str(), "UTF8") == 0;
}

struct TIconvCloser {
    void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
using TIconvPtr = std::unique_ptr<void, TIconvCloser>;

TIconvPtr OpenIconv(const std::string& to, const std::string& from) {
    iconv_t cd = iconv_open(to.c_str(), from.c_str());
    // iconv_open signals failure with -1, not null. Mapping it to null lets callers test the
    // pointer and keeps TIconvCloser from closing a descriptor that was never opened.
    return TIconvPtr(cd == reinterpret_cast<iconv_t>(-1) ? nullptr : cd);
}

// Runs iconv over the whole input. At an input sequence it cannot convert it appends
// `substitute`, skips `skip(rest)` bytes and carries on. Returns false when it substituted.
template <typename TSkip>
bool ConvertAll(void* handle, std::string_view in, std::string& out, std::string_view substitute,
                TSkip skip) {
    auto cd = static_cast<iconv_t>(handle);
    bool clean = true;
    char buffer[4096];
    auto* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    // After the input is used up, one more phase calls iconv without input, which makes a stateful
    // charset write its closing shift sequence.
    bool flushing = false;
    for (;;) {
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        const size_t rc = flushing ? iconv(cd, nullptr, nullptr, &dst, &dstLeft)
                                   : iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        // Whatever was converted before an error is already in the buffer, so it is kept before rc
        // is looked at.
        out.append(buffer, dst - buffer);
        // A positive rc counts characters converted irreversibly. That passes as success and
        // leaves clean true, which is why SurvivesCharset also compares the texts.
        if (rc != static_cast<size_t>(-1)) {
            if (flushing) return clean;
            flushing = srcLeft == 0;
            continue;
        }
        // The buffer was full; src and srcLeft have already moved on, so the next round continues
        // with an empty buffer.
        if (errno == E2BIG) continue;
        if (flushing || srcLeft == 0) return false;
        // EILSEQ or EINVAL (an incomplete sequence at the end): replace and resynchronise.
        clean = false;
        out += substitute;
        const size_t n =
            std::max<size_t>(1, std::min(srcLeft, skip(std::string_view(src, srcLeft))));
        src += n, srcLeft -= n;
        // Resets the descriptor to its initial state before it reads on after the skipped bytes.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        flushing = srcLeft == 0;
    }
}

// For input in a charset whose character lengths are not known here.
size_t SkipOneByte(std::string_view) {
    return 1;
}

// Skipping the whole character gives one substitute for each: after only C3 of C3 A9 was skipped,
// A9 would fail too and add a second one.
size_t SkipOneUtf8Char(std::string_view rest) {
    size_t pos = 0;
    bool valid;
    DecodeUtf8(rest, pos, valid);
    return pos;
}

} // namespace

bool IsValidUtf8(std::string_view text) {
    bool valid = true;
    for (size_t pos = 0; pos < text.size() && valid;)
        DecodeUtf8(text, pos, valid);
    return valid;
}

std::string Utf8ToUtf16LE(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size() * 2);
    auto put = [&out](char32_t unit) {
        out += static_cast<char>(unit & 0xFF);
        out += static_cast<char>(unit >> 8);
    };
    bool valid;
    for (size_t pos = 0; pos < utf8.size();) {
        const char32_t cp = DecodeUtf8(utf8, pos, valid);
        if (cp < 0x10000) {
            put(cp);
        } else {
            // Above 0xFFFF the code point splits into two units of ten bits each: U+1F600 less
            // 0x10000 is 0xF600, giving D83D and DE00, stored as 3D D8 00 DE.
            put(0xD800 | ((cp - 0x10000) >> 10));
            put(0xDC00 | ((cp - 0x10000) & 0x3FF));
        }
    }
    return out;
}

std::string Utf16LEToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    const size_t units = bytes.size() / 2;
    auto unitAt = [&bytes](size_t i) -> char32_t {
        // char may be signed; without the cast a byte such as E9 would extend its sign into the
        // upper bits.
        return static_cast<unsigned char>(bytes[2 * i]) |
               (static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    };
    for (size_t i = 0; i < units; ++i) {
        const char32_t unit = unitAt(i);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units) {
            const char32_t low = unitAt(i + 1);
            // Only a complete pair uses up two units. A high unit followed by something else is
            // replaced alone and the next unit is read on its own, so D800 0041 gives U+FFFD and
            // A.
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        AppendUtf8(out, unit >= 0xD800 && unit <= 0xDFFF ? kReplacement : unit);
    }
    return out;
}

std::string LocaleCharset() {
    return nl_langinfo(CODESET);
}

std::string CharsetToUtf8(std::string_view text, const std::string& charset) {
    TIconvPtr cd = IsUtf8Name(charset) ? nullptr : OpenIconv("UTF-8", charset);
    if (!cd) return SanitizeUtf8(text);
    std::string out;
    ConvertAll(cd.get(), text, out, "\xEF\xBF\xBD", SkipOneByte);
    return out;
}

std::string Utf8ToCharset(std::string_view utf8, const std::string& charset) {
    // Cleaning first leaves iconv only well-formed characters, so a substitution below always
    // stands for one the charset cannot take.
    const std::string clean = SanitizeUtf8(utf8);
    TIconvPtr cd = IsUtf8Name(charset) ? nullptr : OpenIconv(charset, "UTF-8");
    if (!cd) return clean;
    std::string out;
    ConvertAll(cd.get(), clean, out, "?", SkipOneUtf8Char);
    return out;
}

bool SurvivesCharset(std::string_view utf8, const std::string& charset) {
    if (!IsValidUtf8(utf8)) return false;
    TIconvPtr to = IsUtf8Name(charset) ? nullptr : OpenIconv(charset, "UTF-8");
    TIconvPtr back = to ? OpenIconv("UTF-8", charset) : nullptr;
    // Without both descriptors the charset is handled as UTF-8, where valid text passes through
    // unchanged.
    if (!to || !back) return true;
    std::string encoded, decoded;
    // The order matters, as the second conversion reads what the first has written; a substitution
    // in either one ends the check with false.
    return ConvertAll(to.get(), utf8, encoded, "?", SkipOneUtf8Char) &&
           ConvertAll(back.get(), encoded, decoded, "", SkipOneByte) && decoded == utf8;
}

} // namespace lumavid

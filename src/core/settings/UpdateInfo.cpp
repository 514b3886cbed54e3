/*
 * Interprets the answer of an update check and builds the addresses it needs, without any network
 * access of its own. The body fetched from UpdateFileAddress goes through ParseUpdateVersion, and
 * its result, or nothing after a failed request, goes to UpdateOutcome.
 */
#include "core/settings/UpdateInfo.h"

#include "core/settings/OptionsFile.h"

#include <algorithm>

namespace lumavid {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string WithoutTrailingSlashes(std::string_view address) {
    while (!address.empty() && address.back() == '/')
        address.remove_suffix(1);
    return std::string(address);
}

} // namespace

std::optional<long long> ParseUpdateVersion(std::string_view body) {
    // Measured before trimming, so 8 digits followed by 25 blanks are refused at 33 bytes.
    if (body.size() > MaxUpdateBodyBytes) return std::nullopt;
    while (!body.empty() && IsBlank(body.front()))
        body.remove_prefix(1);
    while (!body.empty() && IsBlank(body.back()))
        body.remove_suffix(1);
    // Any 18 digits stay below 10^18 and fit a long long, so the loop below cannot overflow.
    // Leading zeros count as digits.
    if (body.empty() || body.size() > 18) return std::nullopt;
    if (!std::all_of(body.begin(), body.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    long long value = 0;
    for (char c : body)
        value = value * 10 + (c - '0');
    return value;
}

TUpdateOutcome UpdateOutcome(std::optional<long long> version) {
    if (!version) return TUpdateOutcome::NetworkError;
    // An equal number is not newer: 20100309 gives LatestVersion, 20100310 NewerVersion.
    return *version > ProgramVersionNumber ? TUpdateOutcome::NewerVersion
                                           : TUpdateOutcome::LatestVersion;
}

std::string UpdateServer() {
    const std::string server = ReadOptionString("UpdateServer", DefaultUpdateServer);
    // A key stored with an empty value is treated like a missing one.
    return WithoutTrailingSlashes(server.empty() ? DefaultUpdateServer : server);
}

std::string UpdateFileAddress(std::string_view server) {
    // Trimmed here as well, so a caller may pass a server address that ends in "/" without getting
    // a double one.
    return WithoutTrailingSlashes(server) + "/update/Lumavid.ini";
}

std::string DownloadPageAddress(std::string_view server) {
    return WithoutTrailingSlashes(server) + "/download.php?aid=0";
}

} // namespace lumavid

#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lumavid {

// The version number of this program as the update check compares it.
constexpr long long ProgramVersionNumber = 20100309;

// The update file's body is read up to this many bytes; a longer body is not an answer.
constexpr std::size_t MaxUpdateBodyBytes = 32;

// The version number an update file states: its body is a decimal number of at most 18 digits,
// with blanks and line ends around it allowed. Nothing when the body is anything else (empty,
// signs, other characters, too long).
std::optional<long long> ParseUpdateVersion(std::string_view body);

enum class TUpdateOutcome { NewerVersion, LatestVersion, NetworkError };

// What a finished check found: no version (failed request, unusable body) is a network error; a
// version above ProgramVersionNumber a newer version; anything else means this is the latest.
TUpdateOutcome UpdateOutcome(std::optional<long long> version);

// The maker's web server (key "UpdateServer" of the options file), without a trailing "/"; the
// default is the maker's own address.
constexpr std::string_view DefaultUpdateServer = "http://www.qorvsoft.com";
std::string UpdateServer();

// Addresses on a server: the update file and the download page.
std::string UpdateFileAddress(std::string_view server);   // server + "/update/Lumavid.ini"
std::string DownloadPageAddress(std::string_view server); // server + "/download.php?aid=0"

// The maker's product and support pages.
constexpr std::string_view ProductPageAddress = "http://www.qorvsoft.com/lumavid.html";
constexpr std::string_view SupportPageAddress = "http://www.qorvsoft.com/support.html";

} // namespace lumavid

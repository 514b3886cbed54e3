#include "cli/CommandSupport.h"
#include "cli/Commands.h"
#include "engine/probe/AVProbe.h"

#include <cstdio>

namespace lumavid {

namespace {

// The probe's text ends its lines with CR LF; here they end as text lines do on this system.
std::string WithLineFeeds(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return out;
}

} // namespace

// The probe's file information text of each file, one blank line between files.
int RunProbe(const TCliArguments& args) {
    if (!LoadLibrariesOrReport()) return esFailure;
    TAVProbe probe;
    int status = esSuccess;
    bool first = true;
    for (const std::string& file : args.Files) {
        if (!probe.LoadFile(file)) {
            ReportFailure(file, probe.LastErrMsg());
            status = esFailure;
            continue;
        }
        std::string text = WithLineFeeds(probe.FileInfoText());
        probe.CloseFile();
        if (!text.empty() && text.back() != '\n') text += '\n';
        std::printf("%s%s", first ? "" : "\n", text.c_str());
        first = false;
    }
    return status;
}

} // namespace lumavid

// Words quoted for a POSIX shell: the shell itself reads each quoted word back as the same bytes.

#include "cli/ShellQuote.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>

namespace lumavid {
namespace {

// What /bin/sh (popen's shell) makes of a command line: the arguments it hands printf, each ended
// by NUL.
std::string ShellArguments(const std::string& commandLine) {
    FILE* pipe = popen(("printf '%s\\0' " + commandLine).c_str(), "r");
    if (!pipe) return "(sh did not start)";
    std::string out;
    char buffer[256];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    const int status = pclose(pipe);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out : "(sh failed)";
}

TEST(ShellQuoteTest, TheShellReadsEachWordBackAsItsBytes) {
    const std::string words[] = {
        "plain",
        "two  spaces and\ta tab",
        "it's",
        "''",
        "\"double\" and \\backslash\\",
        "$HOME ${x} $(false) `false`",
        "line\nbreak\n",
        std::string("not utf-8 \xFF\xFE"),
        "-leading-dash",
        "--output=x",
        "; rm -rf / & | > < * ? [a] ~ # !",
        "",
        std::string("\x01\x7F") + "\xC3\xA9",
    };
    for (const std::string& word : words) {
        SCOPED_TRACE(word);
        EXPECT_EQ(ShellArguments(ShellQuoted(word)), word + '\0');
    }
}

TEST(ShellQuoteTest, ACommandLineQuotesEveryWordAndKeepsEmptyOnes) {
    EXPECT_EQ(ShellCommandLine({"lumavid-cli", "it's", "", "a b"}),
              "'lumavid-cli' 'it'\\''s' '' 'a b'");
    EXPECT_EQ(ShellArguments(ShellCommandLine({"a b", "", "c'd"})),
              std::string("a b\0\0c'd\0", 9));
}

} // namespace
} // namespace lumavid

/*
 * Builds a shell command line by quoting each word and joining the results.
 */
#include "cli/ShellQuote.h"

namespace lumavid {

std::string ShellQuoted(const std::string& word) {
    std::string quoted = "'";
    for (const char c : word)
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    return quoted + "'";
}

std::string ShellCommandLine(const std::vector<std::string>& words) {
    std::string line;
    // Even an empty word adds '', so line is empty only before the first word.
    for (const std::string& word : words)
        line += (line.empty() ? "" : " ") + ShellQuoted(word);
    return line;
}

} // namespace lumavid

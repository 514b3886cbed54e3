#pragma once

#include <string>
#include <vector>

namespace lumavid {

// word as one word of a POSIX shell command line: in single quotes, each ' written as '\'' ;
// every other byte, line breaks and bytes that are not UTF-8 included, passes as it is.
std::string ShellQuoted(const std::string& word);

// The words quoted and joined by spaces: a command line that gives the program exactly these
// arguments.
std::string ShellCommandLine(const std::vector<std::string>& words);

} // namespace lumavid

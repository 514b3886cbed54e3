#pragma once

#include <functional>
#include <string>

namespace lumavid {

// Answers whether a name is in use: a full path for the file system, a file name without folder
// for the rows of the file list.
using TNamePredicate = std::function<bool(const std::string&)>;

// folder + "/" + name; a folder that already ends with "/" gets no second one.
std::string JoinPath(const std::string& folder, const std::string& name);
// The name after the last "/".
std::string FileNameOf(const std::string& path);
// name without the text from its last "." on (unchanged when it has no ".").
std::string WithoutLastExtension(const std::string& name);

// The hidden working file the engine writes: folder/~temp + ending when no such file exists,
// otherwise folder/~temp<n> + ending for the smallest free n = 1, 2, ...
std::string WorkingFileName(const std::string& folder, const std::string& ending,
                            const TNamePredicate& fileExists);

struct TFinalName {
    std::string Path; // folder + name
    std::string Name; // without folder: the job's OutputFileName
};

// The final output name of a job whose current name is currentName (empty before the first
// naming). The stem is the current name without its ending (a compound ending such as
// "_psp.mp4" is removed whole, so a rebuild does not repeat it), or the input file's name without
// folder and extension when there is no current name. A rebuild that gives back the current name
// keeps it. Any other candidate stem + ending is taken only when no file of that name exists in
// the folder and no row shows it; otherwise stem + "_" + h + ending for the smallest free h.
TFinalName FinalOutputName(const std::string& currentName, const std::string& inputFile,
                           const std::string& folder, const std::string& ending,
                           const TNamePredicate& takenByRow, const TNamePredicate& fileExists);

} // namespace lumavid

#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace lumavid {

// Answers whether a name is in use: a full path for the file system, a file name without folder
// for the rows of the file list.
using TNamePredicate = std::function<bool(const std::string&)>;

// What the other jobs of a list already hold, asked while a job's names are chosen.
struct TNamesInUse {
    TNamePredicate ShownByRow;  // a row shows this final name (without folder)
    TNamePredicate WorkingFile; // another job's working file is this path
    // How many working files the other jobs hold: numbers below it are most likely taken, so
    // the search for a free working name starts there.
    int WorkingFileCount = 0;
};

// folder + "/" + name; a folder that already ends with "/" gets no second one.
std::string JoinPath(const std::string& folder, const std::string& name);
// The name after the last "/".
std::string FileNameOf(const std::string& path);
// name without the text from its last "." on (unchanged when it has no ".").
std::string WithoutLastExtension(const std::string& name);

// The longest file name, in bytes, taken where a folder's file system does not tell its own.
inline constexpr std::size_t kDefaultNameMax = 255;

// stem + tail in at most nameMax bytes: the stem is cut at a UTF-8 character boundary (a byte
// sequence that is not UTF-8 is cut between bytes), the tail (an ending such as "_ipod.mp4", a
// number) is kept whole. When not even one character of the stem fits, stem + tail is returned
// as it is, and the file system refuses it.
std::string FittedName(const std::string& stem, const std::string& tail, std::size_t nameMax);

// The candidates for a final name when a file took it after it was chosen: name itself for
// h = 0, else "_h" inserted before its ending as FinalOutputName numbers names ("movie.mp4",
// "movie_1.mp4"; "movie_ipod.mp4", "movie_1_ipod.mp4"), fitted to nameMax without cutting the
// ending. A stem that ends in a number already counts on from it ("clip_1_ipod.mp4" gives
// "clip_2_ipod.mp4" for h = 1).
std::string NumberedName(const std::string& name, int h, std::size_t nameMax);

// The hidden working file the engine writes: folder/~temp + ending (n = 0) or folder/~temp<n> +
// ending (n = 1, 2, ...) for the smallest n from firstNumber on whose file does not exist.
std::string WorkingFileName(const std::string& folder, const std::string& ending,
                            const TNamePredicate& fileExists, int firstNumber = 0);

struct TFinalName {
    std::string Path; // folder + name
    std::string Name; // without folder: the job's OutputFileName
};

// The final output name of a job whose current name is currentName (empty before the first
// naming). The stem is the current name without its ending (a compound ending such as
// "_psp.mp4" is removed whole, so a rebuild does not repeat it), or the input file's name without
// folder and extension when there is no current name. A rebuild that gives back the current name
// keeps it. Any other candidate stem + ending is taken only when no file of that name exists in
// the folder and no row shows it; otherwise stem + "_" + h + ending for the smallest free h. Every
// candidate is fitted to nameMax (FittedName), the folder's longest file name.
TFinalName FinalOutputName(const std::string& currentName, const std::string& inputFile,
                           const std::string& folder, const std::string& ending,
                           const TNamePredicate& takenByRow, const TNamePredicate& fileExists,
                           std::size_t nameMax = kDefaultNameMax);

} // namespace lumavid

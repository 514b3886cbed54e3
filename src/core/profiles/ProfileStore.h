#pragma once

// The changes the profile editor makes to the profile catalogue: new values for any item, and the
// user-defined items (save as, rename, delete), which live in the section named by the language
// text Main/Userdefined.
//
// Every change that is stored goes to the catalogue file first and to the table only when the
// file was written, so a failure changes neither. The file is written through a temporary file in
// its own folder that is flushed and renamed over it (a crash or a full disk leaves the old or the
// new catalogue, never a mixture), after the previous catalogue has been copied to
// fileName + ".bak" the same way. A catalogue that something else changed on disk since it was
// loaded (or last written here) is never overwritten.

#include "core/profiles/ProfileCatalogue.h"
#include "core/profiles/ProfileChange.h"
#include "core/profiles/ProfileValues.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace lumavid {

// A change that could not be stored; the catalogue file and the table are as they were.
class TProfileStoreError : public std::runtime_error {
public:
    enum class TKind {
        ChangedOnDisk, // the file differs from what was loaded or last written here
        WriteFailed,   // the file could not be written; what() says why
        BadSection,    // the user-defined section's name cannot be an INI section or a table cell
    };
    TProfileStoreError(TKind kind, const std::string& what) : runtime_error(what), Kind(kind) {}
    TKind Kind;
};

// Why a title and caption cannot name a user-defined item, in the order they are checked.
enum class TProfileNameCheck {
    Accepted,
    EmptyTitle,
    EmptyCaption,
    BadTitle,    // not an INI key name, "ii", or a character of the profile grammar
    BadCaption,  // a line break, a control character or a character of the profile grammar
    TitleExists, // another user-defined item has this title (ASCII case ignored)
};

class TProfileStore {
public:
    // catalogue was loaded from fileName and must outlive the store. The file's content now is
    // taken as the content the catalogue was loaded from.
    TProfileStore(TProfileCatalogue& catalogue, std::string fileName, std::string userSection);

    // Run after every change of the table, on the thread that made it.
    std::function<void(const TProfileChange&)> OnProfileChange;

    const TProfileCatalogue& Catalogue() const { return FCatalogue; }
    const std::string& FileName() const { return FFileName; }
    const std::string& UserSection() const { return FUserSection; }
    // The category of the user-defined section (names compare ignoring ASCII case); -1 when none.
    int UserCategory() const;
    bool IsUserDefined(int category) const { return category >= 0 && category == UserCategory(); }

    // Gives the item new values (the editor's OK); when store is set also writes it to its own
    // section of the catalogue file (Save as default), built-in sections included. Values equal
    // to the item's own change nothing and are not announced.
    // Throws std::out_of_range for a cell that does not exist, TProfileStoreError when storing
    // fails.
    void SetValues(int category, int row, const TProfileEditValues& values, bool store);

    // Whether title and caption can name a user-defined item; exceptRow is the row of the item
    // being renamed, whose own title is no duplicate.
    TProfileNameCheck CheckName(std::string_view title, std::string_view caption,
                                int exceptRow = -1) const;
    // The row of the user-defined item with this title (ASCII case ignored); -1 when none.
    int FindUserItem(std::string_view title) const;

    // Saves the item at (category, row) with the given values as the user-defined item title,
    // described by caption; it takes the source's picture, format and choice lists. An existing
    // user-defined item of that title is overwritten in place (ask first). The first such item
    // creates the section ("ii" = 0) and a last category. Returns the item's place.
    // Throws std::invalid_argument when CheckName refuses the name for another reason than
    // TitleExists, TProfileStoreError when storing fails.
    std::pair<int, int> SaveAs(int category, int row, const TProfileEditValues& values,
                               const std::string& title, const std::string& caption);
    // Gives the user-defined item at row a new title and caption; it keeps its place. Throws as
    // SaveAs does, std::invalid_argument also for a title that another item has.
    void Rename(int row, const std::string& title, const std::string& caption);
    // Deletes the user-defined item at row; a category left empty goes from the table (the file
    // keeps the section with its "ii"). Throws std::out_of_range, TProfileStoreError.
    void Delete(int row);

private:
    struct TFingerprint {
        bool Exists = false;
        std::size_t Size = 0, Hash = 0;
        bool operator==(const TFingerprint&) const = default;
    };
    static TFingerprint Fingerprint(const std::optional<std::string>& bytes);
    void Commit(const std::function<void(class TIniFile&)>& edit);
    void RewriteUserItems(TIniFile& ini, const std::vector<std::string>& cells) const;
    std::vector<std::string> UserCells() const;
    std::string UserSectionInFile() const;
    void CheckNameOrThrow(std::string_view title, std::string_view caption, int exceptRow) const;
    void Notify(const TProfileChange& change);

    TProfileCatalogue& FCatalogue;
    std::string FFileName;
    std::string FUserSection;
    TFingerprint FOnDisk;
};

} // namespace lumavid

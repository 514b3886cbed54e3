/*
 * Decides which language file is used and loads it into the language table. LoadProgramLanguage
 * lists the language folder, takes the locale from the environment, lets PickLanguageFile decide
 * and loads the result. The stored choice is read separately by ReadLanguageChoice and comes in as
 * a parameter, so loading itself does not consult the options file.
 */
#include "core/settings/LanguageChoice.h"

#include "core/settings/AppPaths.h"
#include "core/settings/Language.h"
#include "core/settings/OptionsFile.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace lumavid {

namespace {

constexpr std::string_view kExtension = ".lang";

// Lower-case ASCII letters, "-" as "_".
std::string Normalized(std::string_view name) {
    std::string text(name);
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c == '-') c = '_';
    }
    return text;
}

bool IsLanguageFileName(std::string_view name) {
    // The strict comparison refuses a file named just ".lang", whose stem would be empty, and
    // keeps the subtraction below from wrapping around.
    return name.size() > kExtension.size() &&
           Normalized(name.substr(name.size() - kExtension.size())) == kExtension;
}

// Needs a name that ends in the extension, as IsLanguageFileName checks; a shorter one would make
// the subtraction wrap around.
std::string_view Stem(std::string_view fileName) {
    return fileName.substr(0, fileName.size() - kExtension.size());
}

// "pt_BR.UTF-8@euro" -> {"pt_br", "pt"}: language and territory, then language; none for the
// locales without a language.
std::vector<std::string> LocaleStems(std::string_view locale) {
    const std::string name = Normalized(locale.substr(0, locale.find_first_of(".@")));
    if (name.empty() || name == "c" || name == "posix") return {};
    // Without a "_" find gives npos and substr the whole name, so "de" yields one stem, not the
    // same one twice.
    const std::string language = name.substr(0, name.find('_'));
    if (language == name) return {name};
    return {name, language};
}

} // namespace

std::string LanguageFolder() {
    return AppPath() + "Languages/";
}

std::vector<std::string> FindLanguageFiles(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // The constructor and increment both report through error, so an unreadable folder ends the
    // loop instead of throwing.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        std::error_code ignored;
        const std::string name = it->path().filename().string();
        if (IsLanguageFileName(name) && it->is_regular_file(ignored)) names.push_back(name);
    }
    // Directory order is unspecified. Sorting makes the pick repeatable when names differ only in
    // case: "De.lang" comes before "de.lang" and wins.
    std::sort(names.begin(), names.end());
    return names;
}

std::string MessagesLocale() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(variable); value && *value) return value;
    return {};
}

std::string PickLanguageFile(const std::vector<std::string>& files, std::string_view chosen,
                             std::string_view locale) {
    if (!chosen.empty() && std::find(files.begin(), files.end(), chosen) != files.end())
        return std::string(chosen);
    // The stems form the outer loop, so a "pt_BR.lang" is preferred for "pt_BR" even though a file
    // such as "PT.lang" may stand earlier in files.
    for (const std::string& stem : LocaleStems(locale))
        for (const std::string& file : files)
            if (Normalized(Stem(file)) == stem) return file;
    // Returned without looking whether files holds it; if it is absent, LoadLanguageFile falls
    // back to the built-in texts.
    return std::string(EnglishLanguageFile);
}

std::string ReadLanguageChoice() {
    return ReadOptionString(LanguageOptionKey, "");
}

std::string LoadProgramLanguage(const std::string& choice) {
    const std::string folder = LanguageFolder();
    const std::string file = PickLanguageFile(FindLanguageFiles(folder), choice, MessagesLocale());
    LoadLanguageFile(folder + file);
    return file;
}

} // namespace lumavid

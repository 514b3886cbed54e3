#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumavid {

// Which language file the program loads. The user's choice is the name of a file of the language
// folder, kept in the options file (key "Language"; empty or missing: none chosen). Without a
// usable choice the file named after the language of the user's locale is taken when the folder
// holds one, else the English file.

inline constexpr std::string_view LanguageOptionKey = "Language";
inline constexpr std::string_view EnglishLanguageFile = "En.lang";

// AppPath() + "Languages/".
std::string LanguageFolder();

// The names of the language files directly in folder ("*.lang", the extension in any case),
// sorted; none when the folder cannot be read.
std::vector<std::string> FindLanguageFiles(const std::string& folder);

// The locale whose messages the user reads: the first non-empty of LC_ALL, LC_MESSAGES and LANG.
std::string MessagesLocale();

// The file to load among files (names as FindLanguageFiles gives them): chosen when it is one of
// them; otherwise the file named after locale's language and territory ("pt_BR.lang" for
// "pt_BR.UTF-8") or else its language ("De.lang" for "de_DE.UTF-8@euro"), letter case and "-"
// for "_" ignored; otherwise EnglishLanguageFile. The locales "C" and "POSIX" name no language.
std::string PickLanguageFile(const std::vector<std::string>& files, std::string_view chosen,
                             std::string_view locale);

// The chosen file name stored in the options file; empty when none is chosen.
std::string ReadLanguageChoice();

// Loads the language file picked for choice (PickLanguageFile over the language folder and the
// messages locale) into the language table and returns its name.
std::string LoadProgramLanguage(const std::string& choice);

} // namespace lumavid

#pragma once

// app/ui: what every window shares: message boxes, artwork, the folder chooser, keyboard focus
// and page keys, accessible names.

#include <QString>
#include <string_view>
#include <vector>

class QWidget;

namespace lumavid {

// The language text of key in section (its built-in default when the file lacks it).
QString Text(std::string_view section, std::string_view key);

// The four kinds of message box the program shows.
enum class TMessageKind { Error, Warning, Information, Confirmation };

// One message as it was shown (or recorded by a TMessageRecorder).
struct TMessageRecord {
    TMessageKind Kind;
    QString Caption;
    QString Text;
    bool TopMost = false;
};

// Every message box of the program goes through this class. Error, warning and information boxes
// have one OK button; a confirmation has Yes and No. The boxes are modal to the application and
// return when the user closes them.
class TMessages {
public:
    static void Error(const QString& text, const QString& caption, QWidget* parent = nullptr);
    static void Warning(const QString& text, const QString& caption, QWidget* parent = nullptr);
    static void Information(const QString& text, const QString& caption, QWidget* parent = nullptr);
    // True when the user answers Yes.
    static bool Confirm(const QString& text, const QString& caption, QWidget* parent = nullptr);

    // A box of any kind; topMost keeps it above every other window.
    static bool Show(const TMessageRecord& message, QWidget* parent = nullptr);
};

// While an instance lives, messages are recorded instead of shown (no modal loop runs), and
// confirmations receive the configured answer. Instances nest: the newest one records, and the one
// before takes over again when it goes.
class TMessageRecorder {
public:
    explicit TMessageRecorder(bool confirmAnswer = true);
    ~TMessageRecorder();
    TMessageRecorder(const TMessageRecorder&) = delete;
    TMessageRecorder& operator=(const TMessageRecorder&) = delete;

    const std::vector<TMessageRecord>& Messages() const { return FMessages; }
    void Clear() { FMessages.clear(); }

private:
    friend class TMessages;
    std::vector<TMessageRecord> FMessages;
    bool FConfirmAnswer;
    TMessageRecorder* FOuter;
};

} // namespace lumavid

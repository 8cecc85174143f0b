#pragma once
// Every message box of the library goes through one replaceable service. The default shows a
// QMessageBox; tests install a RecordingMessageService that keeps what was shown and answers
// a scripted button. Captions and button texts come from the application's text provider, so
// they follow the language of the translated windows.

#include <QFlags>
#include <QString>

#include <deque>
#include <functional>
#include <vector>

namespace r206::app {

/// The icon and default caption of a message box.
enum class MessageKind { Warning, Error, Information, Confirmation, Custom };

/// Buttons of a message box, in the order they are laid out.
enum class MessageButton : unsigned {
    None = 0,
    Yes = 1u << 0,
    No = 1u << 1,
    Ok = 1u << 2,
    Cancel = 1u << 3,
    Abort = 1u << 4,
    Retry = 1u << 5,
    Ignore = 1u << 6,
    All = 1u << 7,
    NoToAll = 1u << 8,
    YesToAll = 1u << 9,
    Help = 1u << 10,
};
using MessageButtons = QFlags<MessageButton>;

/// The standard captions and button texts that the translated windows carry.
enum class StandardText {
    Warning,
    Error,
    Information,
    Confirm,
    Yes,
    No,
    Ok,
    Cancel,
    Abort,
    Retry,
    Ignore,
    All,
    NoToAll,
    YesToAll,
    Help,
};

/// Gives the text of a standard caption or button in the current language.
using TextProvider = std::function<QString(StandardText)>;

/// The texts of the design language (used while no provider is installed).
QString defaultStandardText(StandardText text);

/// The standard text that names a button.
StandardText standardTextOf(MessageButton button);

struct MessageButtonText {
    MessageButton button = MessageButton::None;
    QString text;
    bool operator==(const MessageButtonText&) const = default;
};

/// One message box, fully resolved: the texts are the ones the user reads.
struct MessageRequest {
    QString text;
    QString caption;
    MessageKind kind = MessageKind::Information;
    std::vector<MessageButtonText> buttons; // in layout order
    MessageButton defaultButton = MessageButton::None;
};

class MessageService {
public:
    virtual ~MessageService() = default;
    /// Shows the box and returns the button pressed (the escape button, or None, when the box
    /// was closed without one).
    virtual MessageButton show(const MessageRequest& request) = 0;
};

/// The real message box, modal to the whole application.
class QtMessageService final : public MessageService {
public:
    MessageButton show(const MessageRequest& request) override;
};

/// For tests: records every request and answers scripted buttons in order; with no script
/// left it answers the default button, or the first button of the box.
class RecordingMessageService final : public MessageService {
public:
    MessageButton show(const MessageRequest& request) override;

    void script(MessageButton answer) { answers_.push_back(answer); }
    const std::vector<MessageRequest>& shown() const { return shown_; }
    void clear()
    {
        shown_.clear();
        answers_.clear();
    }

private:
    std::vector<MessageRequest> shown_;
    std::deque<MessageButton> answers_;
};

/// Builds the request for the given buttons with the current standard texts.
MessageRequest makeRequest(const QString& text, const QString& caption, MessageKind kind, MessageButtons buttons,
                           MessageButton defaultButton);

/// A message box with the standard caption of its kind ("Warning", "Error", ...).
MessageButton messageDlg(const QString& text, MessageKind kind, MessageButtons buttons,
                         MessageButton defaultButton = MessageButton::None);
/// A message box with an explicit caption.
MessageButton messageBox(const QString& text, const QString& caption, MessageKind kind, MessageButtons buttons,
                         MessageButton defaultButton = MessageButton::None);
/// A plain box (no icon) with the application's title and a single OK button.
void showMessage(const QString& text);

} // namespace r206::app

Q_DECLARE_OPERATORS_FOR_FLAGS(r206::app::MessageButtons)

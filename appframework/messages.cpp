/*
 * Turns a text, a kind and a set of button flags into a finished request, hands it to the current
 * message service and returns the button that answered it. Captions and button texts are resolved
 * while the request is built, so a service receives ready strings and needs no translation of its
 * own. One service shows a real QMessageBox; the other stores the request and answers from a queue
 * without opening a window. The application object holds the service in use, so replacing it there
 * redirects the boxes of messageBox() and its callers.
 */
#include "appframework/messages.h"

#include "appframework/application.h"
#include "appframework/modal.h"
#include "common/packtexts.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <array>
#include <iterator>
#include <map>

namespace r206::app {

namespace {

// The order in which makeRequest() lists buttons, whatever order the caller combined the flags in:
// Cancel and Ok give Ok, Cancel. The first one listed also becomes the default when the caller's
// choice cannot be used, so reordering this array can change what Enter presses.
constexpr std::array<MessageButton, 11> layoutOrder{
    MessageButton::Yes,     MessageButton::No,       MessageButton::Ok,     MessageButton::Cancel,
    MessageButton::Abort,   MessageButton::Retry,    MessageButton::Ignore, MessageButton::All,
    MessageButton::NoToAll, MessageButton::YesToAll, MessageButton::Help,
};

QMessageBox::Icon iconOf(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Warning:
        return QMessageBox::Warning;
    case MessageKind::Error:
        return QMessageBox::Critical;
    case MessageKind::Information:
        return QMessageBox::Information;
    case MessageKind::Confirmation:
        return QMessageBox::Question;
    case MessageKind::Custom:
        break;
    }
    return QMessageBox::NoIcon;
}

// The role only guides where Qt places the button and how it treats it. The answer is found by the
// button's pointer in show(), so buttons that share a role, such as Yes and YesToAll, stay
// distinct.
QMessageBox::ButtonRole roleOf(MessageButton button)
{
    switch (button) {
    case MessageButton::Yes:
    case MessageButton::All:
    case MessageButton::YesToAll:
        return QMessageBox::YesRole;
    case MessageButton::No:
    case MessageButton::NoToAll:
        return QMessageBox::NoRole;
    case MessageButton::Cancel:
    case MessageButton::Abort:
        return QMessageBox::RejectRole;
    case MessageButton::Help:
        return QMessageBox::HelpRole;
    case MessageButton::Ok:
    case MessageButton::Retry:
    case MessageButton::Ignore:
    case MessageButton::None:
        break;
    }
    return QMessageBox::AcceptRole;
}

// The button that Esc and the window's close box press: Cancel, else No, else a lone OK.
MessageButton escapeButtonOf(const MessageRequest& request)
{
    auto has = [&](MessageButton b) {
        for (const auto& entry : request.buttons)
            if (entry.button == b)
                return true;
        return false;
    };
    if (has(MessageButton::Cancel))
        return MessageButton::Cancel;
    if (has(MessageButton::No))
        return MessageButton::No;
    // A single button of any kind counts, so a box with just Retry answers Retry on Esc.
    if (request.buttons.size() == 1)
        return request.buttons.front().button;
    // Abort, Retry and Ignore together end here; show() then sets no escape button and leaves the
    // choice to QMessageBox's own rules.
    return MessageButton::None;
}

} // namespace

QString defaultStandardText(StandardText text)
{
    switch (text) {
    case StandardText::Warning:
        return QStringLiteral("Warning");
    case StandardText::Error:
        return QStringLiteral("Error");
    case StandardText::Information:
        return QStringLiteral("Information");
    case StandardText::Confirm:
        return QStringLiteral("Confirm");
    case StandardText::Yes:
        return QStringLiteral("&Yes");
    case StandardText::No:
        return QStringLiteral("&No");
    case StandardText::Ok:
        return QStringLiteral("OK");
    case StandardText::Cancel:
        return QStringLiteral("Cancel");
    case StandardText::Abort:
        return QStringLiteral("&Abort");
    case StandardText::Retry:
        return QStringLiteral("&Retry");
    case StandardText::Ignore:
        return QStringLiteral("&Ignore");
    case StandardText::All:
        return QStringLiteral("&All");
    case StandardText::NoToAll:
        return QStringLiteral("N&o to All");
    case StandardText::YesToAll:
        return QStringLiteral("Yes to &All");
    case StandardText::Help:
        return QStringLiteral("&Help");
    }
    // Reached only by a value outside the enumeration, which yields a null string.
    return {};
}

StandardText standardTextOf(MessageButton button)
{
    switch (button) {
    case MessageButton::Yes:
        return StandardText::Yes;
    case MessageButton::No:
        return StandardText::No;
    case MessageButton::Cancel:
        return StandardText::Cancel;
    case MessageButton::Abort:
        return StandardText::Abort;
    case MessageButton::Retry:
        return StandardText::Retry;
    case MessageButton::Ignore:
        return StandardText::Ignore;
    case MessageButton::All:
        return StandardText::All;
    case MessageButton::NoToAll:
        return StandardText::NoToAll;
    case MessageButton::YesToAll:
        return StandardText::YesToAll;
    case MessageButton::Help:
        return StandardText::Help;
    case MessageButton::Ok:
    case MessageButton::None:
        break;
    }
    return StandardText::Ok;
}

MessageButton QtMessageService::show(const MessageRequest& request)
{
    // The library's first message box may come before its first window.
    if (!QCoreApplication::instance() && applicationExists())
        application().ensureQt();
    // Declared before the box, so it is destroyed after the box that has its owner() as parent.
    const ModalOwner owner;
    QMessageBox box(iconOf(request.kind), request.caption, request.text, QMessageBox::NoButton, owner.owner());
    // Without this, closing the box as the last visible window could end the host's event loop.
    box.setAttribute(Qt::WA_QuitOnClose, false);
    // exec() does not say which of these custom buttons was pressed, so each is remembered by its
    // pointer. The box owns the buttons, and the pointers stay valid until it is destroyed on
    // return.
    std::map<QAbstractButton*, MessageButton> pressed;
    for (const auto& entry : request.buttons) {
        QPushButton* button = box.addButton(entry.text, roleOf(entry.button));
        pressed.emplace(button, entry.button);
        if (entry.button == request.defaultButton)
            box.setDefaultButton(button);
    }
    const MessageButton escape = escapeButtonOf(request);
    for (const auto& [button, id] : pressed)
        if (id == escape)
            box.setEscapeButton(button);
    box.exec();
    const auto it = pressed.find(box.clickedButton());
    // With no listed button clicked, the result is the escape choice, which may be None.
    return it != pressed.end() ? it->second : escape;
}

// Answers in a fixed order of preference: the next queued answer, the request's default, its first
// button, then None. A queued answer is returned as it is, even when the request does not offer
// that button.
MessageButton RecordingMessageService::show(const MessageRequest& request)
{
    shown_.push_back(request);
    if (!answers_.empty()) {
        // Copied out before pop_front(), which destroys the queued element.
        const MessageButton answer = answers_.front();
        answers_.pop_front();
        return answer;
    }
    if (request.defaultButton != MessageButton::None)
        return request.defaultButton;
    return request.buttons.empty() ? MessageButton::None : request.buttons.front().button;
}

namespace {

/// A caption or button text: the translated windows' text, unless the component pack's
/// localizer has one of its own.
QString boxText(StandardText text)
{
    // Indexed by the numeric value of StandardText, so the entries must follow that enumeration's
    // order. The assertion below checks only the count: 15 entries require Help to be 14, but two
    // swapped entries would still compile and show each other's text.
    static constexpr PackText packTexts[] = {
        PackText::MsgDlgWarning, PackText::MsgDlgError,    PackText::MsgDlgInformation, PackText::MsgDlgConfirm,
        PackText::MsgDlgYes,     PackText::MsgDlgNo,       PackText::MsgDlgOK,          PackText::MsgDlgCancel,
        PackText::MsgDlgAbort,   PackText::MsgDlgRetry,    PackText::MsgDlgIgnore,      PackText::MsgDlgAll,
        PackText::MsgDlgNoToAll, PackText::MsgDlgYesToAll, PackText::MsgDlgHelp,
    };
    static_assert(std::size(packTexts) == static_cast<std::size_t>(StandardText::Help) + 1);
    // standardText() asks the installed text provider first and falls back to
    // defaultStandardText(). The result goes to packText() as UTF-8 and is read back as UTF-8, so
    // accented letters survive the round trip.
    const QString shown = application().standardText(text);
    return QString::fromStdString(packText(packTexts[static_cast<std::size_t>(text)], shown.toStdString()));
}

} // namespace

MessageRequest makeRequest(const QString& text, const QString& caption, MessageKind kind, MessageButtons buttons,
                           MessageButton defaultButton)
{
    MessageRequest request;
    request.text = text;
    request.caption = caption;
    request.kind = kind;
    for (MessageButton button : layoutOrder)
        if (buttons.testFlag(button))
            request.buttons.push_back({button, boxText(standardTextOf(button))});
    // No known flag was set; a lone OK keeps the list non-empty, which the front() below relies
    // on.
    if (request.buttons.empty())
        request.buttons.push_back({MessageButton::Ok, boxText(StandardText::Ok)});
    request.defaultButton = defaultButton;
    // The default must be one of the requested buttons. For No and Cancel with Ok as default, the
    // list is No, Cancel and the default becomes No. With no flags at all, any default is replaced
    // by the OK added above.
    if (request.defaultButton == MessageButton::None || !buttons.testFlag(request.defaultButton))
        request.defaultButton = request.buttons.front().button;
    return request;
}

MessageButton messageBox(const QString& text, const QString& caption, MessageKind kind, MessageButtons buttons,
                         MessageButton defaultButton)
{
    // Resolving the button texts calls application(), so the application object exists before its
    // service is asked for.
    auto request = makeRequest(text, caption, kind, buttons, defaultButton);
    return application().messageService().show(request);
}

MessageButton messageDlg(const QString& text, MessageKind kind, MessageButtons buttons, MessageButton defaultButton)
{
    auto& app = application();
    QString caption;
    switch (kind) {
    case MessageKind::Warning:
        caption = boxText(StandardText::Warning);
        break;
    case MessageKind::Error:
        caption = boxText(StandardText::Error);
        break;
    case MessageKind::Information:
        caption = boxText(StandardText::Information);
        break;
    case MessageKind::Confirmation:
        caption = boxText(StandardText::Confirm);
        break;
    case MessageKind::Custom:
        // The title is used directly, without passing through boxText() as the other captions do.
        caption = app.title();
        break;
    }
    return messageBox(text, caption, kind, buttons, defaultButton);
}

void showMessage(const QString& text)
{
    // The answer is dropped because OK is the only button offered; the Custom kind gives a box
    // without an icon.
    messageBox(text, application().title(), MessageKind::Custom, MessageButton::Ok);
}

} // namespace r206::app

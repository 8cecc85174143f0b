/*
 * Checks how messageDlg() and showMessage() turn a text, a kind and a set of buttons into a
 * request, and how the answer gets back to the caller. Tests that call recordMessages() read the
 * requests from shown() and get their answers without a window. The others keep the default
 * service and operate a real QMessageBox from a timer queued beforehand, because messageDlg() does
 * not return until the box is dismissed.
 */
#include "app_fixture.h"

#include "appframework/messages.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <vector>

using namespace r206::app;

namespace {

// Drops the texts and keeps the order, so that a test can compare the layout alone.
std::vector<MessageButton> buttonsOf(const MessageRequest& request)
{
    std::vector<MessageButton> result;
    for (const auto& entry : request.buttons)
        result.push_back(entry.button);
    return result;
}

} // namespace

TEST_F(AppTest, MessageDlgCaptionFollowsTheKind)
{
    auto& messages = recordMessages();
    // The title serves as caption for the Custom kind only; the other kinds in the table have
    // fixed captions.
    application().setTitle("R206");
    const std::vector<std::pair<MessageKind, QString>> cases{
        {MessageKind::Warning, "Warning"},
        {MessageKind::Error, "Error"},
        {MessageKind::Information, "Information"},
        {MessageKind::Confirmation, "Confirm"},
        {MessageKind::Custom, "R206"},
    };
    for (const auto& [kind, caption] : cases) {
        messageDlg("texto", kind, MessageButton::Ok);
        // The service keeps earlier requests, so the latest one is at the back.
        EXPECT_EQ(messages.shown().back().caption, caption);
        EXPECT_EQ(messages.shown().back().kind, kind);
    }
}

TEST_F(AppTest, ButtonsAreLaidOutInTheStandardOrderWithTheirTexts)
{
    auto& messages = recordMessages();
    // The buttons are combined into a set, which carries no order: Help is named first here yet is
    // laid out last. With no default named, the first button laid out, Yes, becomes the default.
    messageDlg("Confirma?", MessageKind::Confirmation,
               MessageButton::Help | MessageButton::Cancel | MessageButton::No | MessageButton::Yes);
    const auto& box = messages.shown().back();
    EXPECT_EQ(buttonsOf(box), (std::vector<MessageButton>{MessageButton::Yes, MessageButton::No, MessageButton::Cancel,
                                                          MessageButton::Help}));
    EXPECT_EQ(box.buttons[0].text, QStringLiteral("&Yes"));
    EXPECT_EQ(box.buttons[3].text, QStringLiteral("&Help"));
    EXPECT_EQ(box.defaultButton, MessageButton::Yes);
}

TEST_F(AppTest, RecordingServiceAnswersTheScriptThenTheDefaultButton)
{
    auto& messages = recordMessages();
    // One scripted answer serves one call. The first call gets No from the script, the second gets
    // No because it names that as its default, and the third, with neither, gets Yes.
    messages.script(MessageButton::No);
    const auto buttons = MessageButton::Yes | MessageButton::No;
    EXPECT_EQ(messageDlg("?", MessageKind::Confirmation, buttons), MessageButton::No);
    EXPECT_EQ(messageDlg("?", MessageKind::Confirmation, buttons, MessageButton::No), MessageButton::No);
    EXPECT_EQ(messageDlg("?", MessageKind::Confirmation, buttons), MessageButton::Yes);
    EXPECT_EQ(messages.shown().size(), 3u);
}

TEST_F(AppTest, ShowMessageIsAPlainBoxWithTheTitleAndOk)
{
    auto& messages = recordMessages();
    application().setTitle("Relatorio");
    showMessage("Nenhum registro encontrado.");
    const auto& box = messages.shown().back();
    EXPECT_EQ(box.text, QStringLiteral("Nenhum registro encontrado."));
    EXPECT_EQ(box.caption, QStringLiteral("Relatorio"));
    EXPECT_EQ(box.kind, MessageKind::Custom);
    EXPECT_EQ(buttonsOf(box), (std::vector<MessageButton>{MessageButton::Ok}));
}

TEST_F(AppTest, TextProviderTranslatesCaptionsAndButtons)
{
    auto& messages = recordMessages();
    // The provider is asked for captions and button texts alike. An empty result keeps the
    // built-in text, which is why the No button still reads "&No" below.
    application().setTextProvider([](StandardText text) -> QString {
        if (text == StandardText::Warning)
            return "Advertencia";
        if (text == StandardText::Yes)
            return "&Sí";
        return {}; // falls back to the design text
    });
    messageDlg("x", MessageKind::Warning, MessageButton::Yes | MessageButton::No);
    const auto& box = messages.shown().back();
    EXPECT_EQ(box.caption, QStringLiteral("Advertencia"));
    EXPECT_EQ(box.buttons[0].text, QStringLiteral("&Sí"));
    EXPECT_EQ(box.buttons[1].text, QStringLiteral("&No"));
}

TEST_F(AppTest, QtMessageBoxShowsTheRequestAndReturnsThePressedButton)
{
    application(); // the default service, on a QApplication of the library's
    QString title, text;
    QStringList buttonTexts;
    // Queued before the blocking call, the timer fires inside the box's own event loop, when the
    // box is the active modal widget. Capturing by reference works because messageDlg() returns
    // while these locals are still alive.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        QPushButton* no = nullptr;
        for (auto* button : box->buttons()) {
            buttonTexts << button->text();
            // The comparison includes the ampersand, since text() returns the label with its
            // shortcut marker.
            if (button->text() == "&No")
                no = qobject_cast<QPushButton*>(button);
        }
        ASSERT_NE(no, nullptr);
        // The click ends the box's loop and lets messageDlg() return No.
        no->click();
    });

    const auto pressed = messageDlg("Deseja continuar?", MessageKind::Confirmation,
                                    MessageButton::Yes | MessageButton::No);

    EXPECT_EQ(pressed, MessageButton::No);
    EXPECT_EQ(title, QStringLiteral("Confirm"));
    EXPECT_EQ(text, QStringLiteral("Deseja continuar?"));
    // Sorting leaves the button order out of this check, which is about which buttons the box has.
    buttonTexts.sort();
    EXPECT_EQ(buttonTexts, (QStringList{"&No", "&Yes"}));
}

TEST_F(AppTest, QtMessageBoxClosedWithEscapeAnswersCancel)
{
    application();
    QTimer::singleShot(0, [] {
        // Closing the box, like pressing Escape, dismisses it without a button being clicked; the
        // answer has to be Cancel and not Ok.
        if (auto* box = QApplication::activeModalWidget())
            box->close();
    });
    EXPECT_EQ(messageDlg("?", MessageKind::Warning, MessageButton::Ok | MessageButton::Cancel), MessageButton::Cancel);
}

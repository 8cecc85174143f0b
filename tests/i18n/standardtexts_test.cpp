/*
 * Checks that message boxes take their caption and button texts from a LangDispatcher's active
 * language. The fixture puts a recording service into the application object, installMessageTexts
 * links the dispatcher to the texts, and messageDlg then leaves its box with the recorder, where
 * the test reads it. The other tests compare the standard texts with the application's defaults
 * and read them back through a bound LangComponent.
 */
#include "i18n/standardtexts.h"

#include "appframework/application.h"
#include "i18n/langcomponent.h"
#include "i18n/langdispatcher.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace r206::i18n;
using r206::app::MessageButton;
using r206::app::MessageKind;
using r206::app::StandardText;

namespace {

class MessageTextsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto service = std::make_unique<r206::app::RecordingMessageService>();
        messages = service.get();
        // Ownership moves to the application here, so messages is a plain pointer that may be used
        // until TearDown shuts the application down.
        r206::app::application().setMessageService(std::move(service));
    }
    void TearDown() override { r206::app::shutdownApplication(); }

    r206::app::RecordingMessageService* messages = nullptr;
};

} // namespace

TEST_F(MessageTextsTest, MessageBoxesFollowTheDispatchersLanguage)
{
    auto dispatcher = std::make_unique<LangDispatcher>();
    installMessageTexts(dispatcher.get());
    const auto buttons = MessageButton::Yes | MessageButton::No | MessageButton::YesToAll;

    struct Case {
        int language;
        QString caption;
        QStringList buttons;
    };
    // With language 1 last, the run also covers going back from translated texts to the design
    // texts, which a run starting with 1 would not show.
    const std::vector<Case> cases{
        {2, "Advertencia", {"&Sí", "&No", "Sí &a todo"}},
        {3, "Warning", {"&Yes", "&No", "Yes to &All"}},
        {1, "Warning", {"&Yes", "&No", "Yes to &All"}},
    };
    for (const auto& c : cases) {
        dispatcher->setActiveLanguage(c.language);
        r206::app::messageDlg("?", MessageKind::Warning, buttons);
        const auto& box = messages->shown().back();
        EXPECT_EQ(box.caption, c.caption) << c.language;
        QStringList texts;
        for (const auto& b : box.buttons)
            texts << b.text;
        EXPECT_EQ(texts, c.buttons) << c.language;
    }

    // Spanish is active when the dispatcher goes, so the English caption Confirm below proves that
    // the texts no longer come from it.
    dispatcher->setActiveLanguage(2);
    dispatcher.reset(); // the data module is gone: design texts again
    r206::app::messageDlg("?", MessageKind::Confirmation, MessageButton::Cancel);
    EXPECT_EQ(messages->shown().back().caption, QStringLiteral("Confirm"));
    EXPECT_EQ(messages->shown().back().buttons[0].text, QStringLiteral("Cancel"));
}

TEST_F(MessageTextsTest, StandardTextsOfTheThreeLanguages)
{
    EXPECT_EQ(standardTexts(StandardText::Ignore), (LangTexts{"&Ignore", "&Pasar por alto", "&Ignore"}));
    EXPECT_EQ(standardTexts(StandardText::Information), (LangTexts{"Information", "Información", "Information"}));
    EXPECT_EQ(standardTexts(StandardText::NoToAll), (LangTexts{"N&o to All", "N&o a todo", "N&o to All"}));
    // The design language matches the application object's built-in texts.
    for (int t = 0; t <= static_cast<int>(StandardText::Help); ++t) {
        const auto text = static_cast<StandardText>(t);
        EXPECT_EQ(standardTexts(text)[0], r206::app::defaultStandardText(text)) << t;
    }
}

TEST_F(MessageTextsTest, AComponentCarriesTheStandardTextsAsFreeStrings)
{
    LangDispatcher dispatcher;
    QWidget window;
    auto* lang = new LangComponent(&window);
    addStandardTexts(*lang);
    // The strings are added before the bind and the language changes after it, so string has to
    // follow a change made later than both.
    lang->bind(&dispatcher);
    dispatcher.setActiveLanguage(2);
    EXPECT_EQ(lang->string(standardTextKey(StandardText::Help)), QStringLiteral("&Ayudar"));
    EXPECT_EQ(lang->string(standardTextKey(StandardText::Cancel)), QStringLiteral("Cancelar"));
}

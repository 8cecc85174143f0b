// The component pack's translation file beside the host, as the stand-in components show it:
// the date field's calendar pop-up, an empty grid, the message boxes and the print dialog.

#include "appframework/application.h"
#include "appframework/messages.h"
#include "common/packtexts.h"
#include "controls/calendarpopup.h"
#include "controls/gridtexts.h"
#include "reportengine/printersetup.h"
#include "session/datamodule.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QImage>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

using namespace r206;
using r206::session::TDataModule_Library;

namespace {

// Only the second language counts (the one the data module makes active); it leaves out the
// No button and the print dialog's Cancel, which keep their built-in texts.
const char* const kTranslation = "[Português]\n"
                                 "cxSDatePopupToday=Hoje\n"
                                 "SMsgDlgNo=&Não\n"
                                 "[Español]\n"
                                 "cxSDatePopupToday=Hoy\n"
                                 "scxGridNoDataInfoText=<Sin datos>\n"
                                 "SMsgDlgYes=&Sí\n"
                                 "SMsgDlgWarning=Atención\n"
                                 "r206PrintDialogCaption=Imprimir informe\n"
                                 "r206PrintDialogPrint=&Imprimir\n";

std::filesystem::path hostDir(const std::string& name, const char* translation)
{
    auto dir = std::filesystem::temp_directory_path() / ("r206_packtexts_" + std::to_string(getpid()) + "_" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    if (translation)
        std::ofstream(dir / "traducaodevexpress.ini") << translation;
    return dir;
}

/// What the components show, each read from the component itself.
struct Shown {
    QString today, yes, no, warning, printCaption, print, cancel;
};

Shown shownTexts()
{
    Shown s;
    TCalendarPopup popup;
    s.today = popup.todayButton()->text();
    const auto request = app::makeRequest(QStringLiteral("?"), QString(), app::MessageKind::Warning,
                                          app::MessageButton::Yes | app::MessageButton::No, app::MessageButton::Yes);
    s.yes = request.buttons.at(0).text;
    s.no = request.buttons.at(1).text;
    auto recorder = std::make_unique<app::RecordingMessageService>();
    auto* recorded = recorder.get();
    auto previous = app::application().setMessageService(std::move(recorder));
    app::messageDlg(QStringLiteral("?"), app::MessageKind::Warning, app::MessageButton::Ok);
    s.warning = recorded->shown().at(0).caption;
    app::application().setMessageService(std::move(previous));
    QPrinter printer;
    QPrintDialog dialog(&printer);
    report::localizePrintDialog(dialog);
    s.printCaption = dialog.windowTitle();
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    s.print = buttons ? buttons->button(QDialogButtonBox::Ok)->text() : QString();
    s.cancel = buttons ? buttons->button(QDialogButtonBox::Cancel)->text() : QString();
    return s;
}

/// An empty grid as drawn, and the same grid with one row.
std::pair<QImage, QImage> gridPictures()
{
    QStandardItemModel model(0, 2);
    QTableView grid;
    grid.resize(300, 120);
    grid.setModel(&model);
    showNoDataText(&grid);
    const QImage empty = grid.grab().toImage();
    model.appendRow({new QStandardItem(QStringLiteral("a")), new QStandardItem(QStringLiteral("b"))});
    return {empty, grid.grab().toImage()};
}

TEST(PackTexts, TheTranslationFileGivesTheComponentsTheirTexts)
{
    // Built-in texts: those the components show without any localizer.
    ASSERT_EQ(textLocalizer(), nullptr);
    const Shown builtIn = shownTexts();
    const auto [emptyBuiltIn, filledBuiltIn] = gridPictures();
    EXPECT_EQ(builtIn.today, "Today");
    EXPECT_EQ(builtIn.yes, app::application().standardText(app::StandardText::Yes));

    struct Case {
        const char* name;
        const char* translation; ///< nullptr: no file beside the host
        bool active;
    };
    for (const Case& c :
         {Case{"translated", kTranslation, true}, Case{"no file", nullptr, false}, Case{"empty file", "", true}}) {
        SCOPED_TRACE(c.name);
        {
            TDataModule_Library dm({}, hostDir(c.name, c.translation).string());
            ASSERT_EQ(dm.cxLocalizer.active(), c.active);
            const Shown s = shownTexts();
            const bool translated = c.translation && *c.translation;
            EXPECT_EQ(s.today, translated ? "Hoy" : builtIn.today);
            EXPECT_EQ(s.yes, translated ? "&Sí" : builtIn.yes);
            EXPECT_EQ(s.warning, translated ? "Atención" : builtIn.warning);
            EXPECT_EQ(s.printCaption, translated ? "Imprimir informe" : builtIn.printCaption);
            EXPECT_EQ(s.print, translated ? "&Imprimir" : builtIn.print);
            // Entries the active language lacks fall back to the built-in texts.
            EXPECT_EQ(s.no, builtIn.no);
            EXPECT_EQ(s.cancel, builtIn.cancel);
            const auto [empty, filled] = gridPictures();
            EXPECT_EQ(empty == emptyBuiltIn, !translated) << "the empty grid's text";
            EXPECT_EQ(filled, filledBuiltIn) << "a grid with rows shows no such text";
        }
        EXPECT_EQ(textLocalizer(), nullptr); // gone with the data module
    }
    EXPECT_NE(emptyBuiltIn, filledBuiltIn); // the empty grid does show its text
}

TEST(PackTexts, TheTableNamesEveryTextOnceInOrder)
{
    std::set<std::string> names;
    int row = 0;
    for (const PackTextEntry& e : packTextTable()) {
        EXPECT_EQ(static_cast<int>(e.id), row++);
        EXPECT_TRUE(names.insert(e.name).second) << e.name;
        EXPECT_NE(std::string(e.shownIn), "");
    }
    EXPECT_EQ(packTextEntry(PackText::GridNoDataInfo).name, std::string("scxGridNoDataInfoText"));
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

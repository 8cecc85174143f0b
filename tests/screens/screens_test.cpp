// Each window of a fixed look, shown on the offscreen platform in a fixed state, compared with
// its picture in reference/. A window that differs leaves its picture and a map of the
// differing pixels in the build folder's screens/. R206_UPDATE_SCREENS=1 writes the
// references anew instead.

#include "screencompare.h"

#include "support/demodb.h"

#include "appframework/application.h"
#include "appframework/messages.h"
#include "controls/numedit.h"
#include "dbaccess/query.h"
#include "errors/erro.h"
#include "errors/inconsistencia.h"
#include "reportframework/preview.h"
#include "reportframework/printform.h"
#include "reportframework/singleform.h"
#include "reports/r206/window.h"
#include "search/consultform5.h"
#include "search/pesquisaglobal.h"
#include "search/pesquisaglobal2.h"
#include "search/pesquisaglobal5.h"
#include "search/pesquisaglobal5report.h"
#include "search/relatorioexportar.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace r206::screens {
namespace {

void exec(const std::string& sql)
{
    db::Query q;
    q.SQL().setText(sql);
    q.ExecSQL();
}

// Called by several screens' make functions in one run, so it must bear repetition: it goes
// through the shared instance and sets the same value, 1, each time.
void openDemoSession()
{
    testsupport::SharedDemoDatabase::instance();
    exec("BEGIN NORDA.PKG_NORDA.SET_EMPRESA(1); END;");
}

/// A window to draw: the window itself (shown and activated), and the part of it that is drawn.
struct Shown {
    std::unique_ptr<QWidget> window;
    // Not owned: either the window itself or a child of it, so it dies with the window.
    QWidget* part = nullptr;
};

// One row of the table below. make builds the window, then either open or a plain show() puts it
// on screen, then settle (if set) brings it to its fixed state.
struct Screen {
    // Serves as the test's name and as the picture's file name, so it must be unique and hold only
    // letters, digits and underscores, as GoogleTest asks of parameter names.
    const char* name;
    std::function<Shown()> make;
    /// Runs after the window is shown and active, before the picture is taken.
    std::function<void(QWidget*)> settle = nullptr;
    /// Opens a dialog as its callers do (modally, returning when it closes); the picture is
    /// taken while it is open. Empty: the window is shown without a loop of its own.
    std::function<void(QWidget*)> open = nullptr;
};

template <class W> Shown plain()
{
    auto window = std::make_unique<W>();
    QWidget* part = window.get();
    return {std::move(window), part};
}

// A statement every search dialog can show: the demo's sales regions.
constexpr const char* kRegioes =
    "select sequencial_regiao_venda \"Código\", nome \"Região de Venda\" from norda_fin.regiao_venda";

template <class W> Shown searchDialog()
{
    openDemoSession();
    return plain<W>();
}

// Holds functions, not windows: nothing is built until take() calls make, which matters because a
// widget needs the QApplication that main creates after this table is initialised. The search
// dialogs give nullptr for settle, since their statement must be passed when they open.
const Screen kScreens[] = {
    {"print_form_base", plain<reportframework::TF_Print_Form5>},
    {"single_form_base", plain<reportframework::TF_Single_Form5>},
    {"preview_toolbar",
     [] {
         auto preview = std::make_unique<reportframework::TF_Preview>();
         preview->setWindowState(Qt::WindowNoState);
         preview->resize(800, 600);
         QWidget* part = preview->ToolBar1;
         return Shown{std::move(preview), part};
     }},
    {"search_word", searchDialog<search::TF_PesquisaGlobal>, nullptr,
     [](QWidget* w) {
         // The cast holds because the same row's make built this very type; the rows below rely on
         // the same pairing.
         auto* d = static_cast<search::TF_PesquisaGlobal*>(w);
         d->Query.SQL().setText(std::string(kRegioes) + " order by 1");
         d->Open();
     }},
    {"search_word2", searchDialog<search::TF_PesquisaGlobal2>, nullptr,
     [](QWidget* w) { static_cast<search::TF_PesquisaGlobal2*>(w)->Open(kRegioes, 1, 2, 1, search::pgWordSearch); }},
    {"search_word5", searchDialog<search::TF_PesquisaGlobal5>, nullptr,
     [](QWidget* w) {
         static_cast<search::TF_PesquisaGlobal5*>(w)->Open(kRegioes, 1, 2, 1, search::pgWordSearch, "");
     }},
    {"search_multiselection", searchDialog<search::TF_PesquisaGlobal5Report>, nullptr,
     [](QWidget* w) {
         auto* d = static_cast<search::TF_PesquisaGlobal5Report*>(w);
         // The multiple selection takes its tick marks from a column of the query, so a sel of 0
         // is put before the region columns: no row starts ticked.
         d->parametrosPesquisa.Sql = std::string("select 0 sel, r.* from (") + kRegioes + ") r";
         d->parametrosPesquisa.utilizaMultiplasSelecao = true;
         d->Open();
     }},
    {"consultation_base", plain<search::TF_Consult_Form5>},
    {"export_window", plain<reportframework::TF_RelatorioExportar>},
    {"error_window",
     [] {
         auto erro = std::make_unique<errors::TF_Erro>();
         erro->Memo1->setPlainText(QString::fromUtf8("Não foi possível gravar o lançamento: o período contábil "
                                                     "de março/2025 está fechado."));
         QWidget* part = erro.get();
         return Shown{std::move(erro), part};
     }},
    {"inconsistency_window",
     [] {
         openDemoSession();
         return plain<errors::TF_ProcessarContabilizacaoInconsistencia>();
     }},
    {"report_window",
     [] {
         openDemoSession();
         return plain<reports::TF_RRelatorioEmbarqueRastreabilidade_v2>();
     },
     [](QWidget* window) {
         auto* w = static_cast<reports::TF_RRelatorioEmbarqueRastreabilidade_v2*>(window);
         // A fixed day, so that the picture does not change with the calendar.
         w->AdrockDateTimeEdit1->setDate(QDate(2025, 3, 5));
         w->edRomaneio->setFocus();
         QTest::keyClicks(w->edRomaneio, QStringLiteral("1001"));
         // Tab leaves the field as a user would, so whatever runs on its exit comes before the
         // other texts are set.
         QTest::keyClick(w->edRomaneio, Qt::Key_Tab);
         w->EdtRastreabilidade->setText(QStringLiteral("123/2025"));
         w->EdtCertificado->setText(QStringLiteral("CSI-1001 ção"));
     }},
};

// Test names and failures show the window's name.
void PrintTo(const Screen& screen, std::ostream* out)
{
    *out << screen.name;
}

// Runs each row of kScreens as a test of its own. A screen passes only if no exception reached the
// application's handler, no message was shown and the picture matched.
class WindowScreens : public ::testing::TestWithParam<Screen> {
protected:
    void SetUp() override
    {
        auto recorder = std::make_unique<app::RecordingMessageService>();
        // The pointer is kept before the recorder moves into the application, because TearDown
        // still has to read what it recorded.
        messages_ = recorder.get();
        previous_ = app::application().setMessageService(std::move(recorder));
        // Exceptions that reach the application's handler are collected here, and TearDown fails
        // the test if there was one.
        app::application().setOnException([this](const std::exception& e) { errors_.emplace_back(e.what()); });
    }
    void TearDown() override
    {
        // The handler captures this fixture, so it is removed before the fixture goes.
        app::application().setOnException(nullptr);
        EXPECT_TRUE(errors_.empty()) << errors_.front();
        EXPECT_TRUE(messages_->shown().empty()) << messages_->shown().front().text.toStdString();
        // Last, because messages_ points at the recorder that the application holds until this
        // call.
        app::application().setMessageService(std::move(previous_));
    }

    /// Shows the window (or opens the dialog) and takes its picture.
    QImage take(const Screen& screen)
    {
        Shown shown = screen.make();
        QWidget* window = shown.window.get();
        QImage picture;
        // Leaves picture null if the window does not become active; the test then fails on its
        // isNull check instead of comparing a window without focus.
        const auto shoot = [&] {
            QApplication::setActiveWindow(window);
            if (!QTest::qWaitForWindowActive(window))
                return;
            if (screen.settle)
                screen.settle(window);
            // Lets the events that settle caused, such as repaints, be handled before the grab.
            QTest::qWait(20);
            picture = shown.part->grab().toImage();
        };
        if (!screen.open) {
            window->show();
            shoot();
            return picture;
        }
        bool done = false;
        // open() does not return while the dialog is up, so the picture must be taken from inside
        // its modal loop, where timers keep running.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // Ticks go on while shoot() waits for events, so done keeps a second tick from
            // shooting again; a tick that comes before the dialog is modal leaves the work to the
            // next one.
            if (done || QApplication::activeModalWidget() != window)
                return;
            done = true;
            shoot();
            window->close();
        });
        poll.start(10);
        screen.open(window);
        EXPECT_TRUE(done) << "the dialog did not open";
        return picture;
    }

private:
    app::RecordingMessageService* messages_ = nullptr;
    std::unique_ptr<app::MessageService> previous_;
    std::vector<std::string> errors_;
};

TEST_P(WindowScreens, MatchTheirReference)
{
    const Screen& screen = GetParam();
    const QImage actual = take(screen);
    ASSERT_FALSE(actual.isNull());

    const QString reference =
        QDir(QStringLiteral(R206_SCREENS_REFERENCE)).filePath(QString::fromUtf8(screen.name) + ".png");
    // In update mode the picture is written over the reference and nothing is compared, so a
    // changed look does not fail the run.
    if (qEnvironmentVariableIntValue("R206_UPDATE_SCREENS") == 1) {
        ASSERT_TRUE(actual.save(reference)) << reference.toStdString();
        return;
    }
    const QImage expected(reference);
    ASSERT_FALSE(expected.isNull()) << "no reference picture " << reference.toStdString();
    const Comparison result = compare(expected, actual);
    // The empty braces give the default Tolerance: 24 per channel, 4 outliers.
    if (!result.within({})) {
        QDir().mkpath(QStringLiteral(R206_SCREENS_OUTPUT));
        const QDir out(QStringLiteral(R206_SCREENS_OUTPUT));
        actual.save(out.filePath(QString::fromUtf8(screen.name) + ".png"));
        // Null when the sizes differ, since compare() stops before drawing the map.
        if (!result.marks.isNull())
            result.marks.save(out.filePath(QString::fromUtf8(screen.name) + "_diff.png"));
    }
    EXPECT_EQ(actual.size(), expected.size());
    EXPECT_TRUE(result.within({})) << screen.name << ": " << result.differing << " of " << result.pixels
                                   << " pixels differ (largest channel difference " << result.largest << "); see "
                                   << R206_SCREENS_OUTPUT;
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowScreens, ::testing::ValuesIn(kScreens),
                         [](const ::testing::TestParamInfo<Screen>& p) { return std::string(p.param.name); });

// The comparison itself: what it lets pass and what it catches.
TEST(ScreenCompare, ToleratesAntialiasingButNotAChangedPicture)
{
    QImage base(40, 20, QImage::Format_ARGB32);
    base.fill(qRgb(240, 240, 240));
    QImage shaded = base;
    shaded.setPixel(3, 3, qRgb(240 - 24, 240, 240)); // at the channel limit
    EXPECT_TRUE(compare(base, shaded).within({}));
    EXPECT_EQ(compare(base, shaded).differing, 0);

    QImage spots = base;
    for (int x = 0; x < 4; ++x)
        spots.setPixel(5 + x, 5, qRgb(240 - 25, 240, 240)); // one past it, four pixels: at the limit
    EXPECT_EQ(compare(base, spots).differing, 4);
    EXPECT_TRUE(compare(base, spots).within({}));
    // It lies under the first spot and raises differing from 4 to 5, past the 4 outliers; a
    // difference in blue counts like one in red.
    spots.setPixel(5, 6, qRgb(240, 240, 240 - 25)); // a fifth
    EXPECT_FALSE(compare(base, spots).within({}));

    QImage moved = base;
    for (int y = 0; y < 20; ++y)
        moved.setPixel(10, y, qRgb(0, 0, 0)); // a line
    EXPECT_FALSE(compare(base, moved).within({}));

    EXPECT_FALSE(compare(base, base.scaled(41, 20)).within({})) << "a window one pixel wider differs";
    // A null reference does not count as the same size, so a picture that failed to load cannot
    // match.
    EXPECT_FALSE(compare(QImage(), base).within({}));
}

} // namespace
} // namespace r206::screens

// The error window on the demo host database through the embedded engine: a real database
// error shown as the host's readable text, and the accounting branch recording and clearing.

#include "support/demodb.h"

#include "appframework/application.h"
#include "common/errors.h"
#include "dbaccess/database.h"
#include "dbaccess/query.h"
#include "demohost/routines.h"
#include "demohost/samples.h"
#include "errors/erro.h"
#include "oradb/engine.h"

#include <QPlainTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

using namespace r206;
using namespace r206::errors;
using namespace r206::demohost;
using namespace r206::testsupport;

namespace {

// One database file serves the whole suite, while each test opens its own session on it and
// creates its own window. What a test needs from the session, such as the current company, it
// therefore sets up itself.
class ErrorsOnTheDemoDatabase : public ::testing::Test {
protected:
    static void SetUpTestSuite() { file_ = new DemoFile; }
    static void TearDownTestSuite()
    {
        delete file_;
        file_ = nullptr;
    }

    // The window is created before the handler is installed because the handler reaches it through
    // `window_`, read at the time of the error.
    void SetUp() override
    {
        session_ = std::make_unique<DemoSession>(file_->path());
        app::application();
        window_ = app::application().create<TF_Erro>();
        app::application().setOnException([this](const std::exception& e) { window_->Translate(nullptr, e); });
    }

    // The report callback is static and may hold references to a finished test's locals, so it is
    // dropped first. The session goes last, after the application has shut down.
    void TearDown() override
    {
        TF_Erro::setInconsistencyReport(nullptr);
        app::shutdownApplication();
        session_.reset();
    }

    double inconsistencies()
    {
        db::Query q;
        q.SQL().add("select count(*) n from norda_fis.inconsistencia_contabilizacao");
        q.Open();
        return q.Fields(0).AsFloat();
    }

    /// Runs `action` as an event handler would, and returns what the error window showed
    /// (nothing when it was not shown).
    std::optional<QString> shownBy(const std::function<void()>& action)
    {
        // Declared before the timer, so that it outlives the timer whose callback writes to it.
        std::optional<QString> shown;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, window_, [&] {
            if (window_->isVisible()) {
                shown = window_->Memo1->toPlainText();
                window_->SpeedButton1Click();
            }
        });
        // Armed before the action because showing the window blocks until it is closed. The
        // callback then runs inside that wait, takes the text and closes the window, which lets
        // `runGuarded` return. If nothing is shown, the result stays empty.
        timer.start(0);
        app::runGuarded(action);
        return shown;
    }

    static inline DemoFile* file_ = nullptr;
    db::Connection& connection() { return session_->connection(); }

    std::unique_ptr<DemoSession> session_;
    TF_Erro* window_ = nullptr;
};

} // namespace

TEST_F(ErrorsOnTheDemoDatabase, AMissingTableShowsTheHostsReadableText)
{
    const auto shown = shownBy([] {
        db::Query q;
        q.SQL().add("select * from norda_ven.romaneio_excluido");
        q.Open();
    });
    EXPECT_EQ(shown, QStringLiteral("Tabela ou visão inexistente, ou o usuário não tem permissão para acessá-la."));
    EXPECT_TRUE(window_->sMensagemTecnica.startsWith("ORA-00942")) << window_->sMensagemTecnica.toStdString();
}

TEST_F(ErrorsOnTheDemoDatabase, AnErrorWithoutAReadableTextShowsItsOwnText)
{
    const auto shown = shownBy([] { throw Error("Falha sem código"); });
    EXPECT_EQ(shown, QStringLiteral("Falha sem código"));
}

TEST_F(ErrorsOnTheDemoDatabase, AccountingInconsistenciesAreRecordedShownAndCleared)
{
    connection().execute("BEGIN NORDA.PKG_NORDA.SET_EMPRESA(:e); END;",
                         {{"e", Variant(static_cast<double>(kCompanyTresRios))}});
    // No count can be -1, so a report that is never called fails the check below.
    double seen = -1;
    // Counting inside the callback pins the order: 1234 rows exist while the report runs, and 0
    // are left once the error has been handled.
    TF_Erro::setInconsistencyReport([&] { seen = inconsistencies(); });
    const auto shown = shownBy([] {
        db::Query q;
        q.SQL().add("BEGIN NORDA_FIS.PKG_INCONSISTENCIA_CONTABIL.CONTABILIZA; END;");
        q.ExecSQL();
    });
    EXPECT_FALSE(shown.has_value()); // the error window is not shown
    EXPECT_EQ(seen, 1234);
    EXPECT_EQ(inconsistencies(), 0);
}

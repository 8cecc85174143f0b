/*
 * Exercises the error window against canned query results and a log of the statements sent, with
 * no real database. A test usually stores the readable text with `readable`, then calls
 * `translate`, which queues a script and raises the window; the script checks and closes it from
 * inside the modal wait. What remains is checked afterwards through the counters, the recorded
 * calls, the clipboard or captured standard error. The script must be queued before the window
 * opens, since showing it blocks the caller.
 */
#include "windowfixture.h"

#include "appframework/application.h"
#include "common/errors.h"
#include "dbaccess/database.h"
#include "errors/erro.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace r206;
using namespace r206::errors;
using db::ColumnType;

namespace {

// The canned result is keyed by the full statement text, so the trailing newline matters.
const std::string kLookup = "select norda.pkg_erro.mensagem_erro(:1) mensagem from dual\n";

// `shown` and `leftOpen` add up over every `translate` call in a test and are never reset there; a
// new test starts from a new fixture object.
struct ErrorWindow : fixtures::WindowFixture {
    TF_Erro* window = nullptr;
    bool leftOpen = false;
    int shown = 0;

    void SetUp() override
    {
        WindowFixture::SetUp();
        window = app::application().create<TF_Erro>();
    }

    // The result has one row with one column even for a null `text`, so a null message is a row
    // holding null, not an empty result.
    void readable(const Variant& text) { fake.results[kLookup] = {{{"MENSAGEM", ColumnType::Text}}, {{text}}}; }

    /// Translates `error` and runs `script` while the window is shown; a window the script
    /// leaves open is closed (and noted).
    void translate(const std::exception& error, const std::function<void()>& script)
    {
        QTimer::singleShot(0, window, [&] {
            if (!window->isVisible())
                return;
            ++shown;
            script();
            // A window still open here would keep `Translate` from returning and hang the test, so
            // it is closed after being noted.
            if (window->isVisible()) {
                leftOpen = true;
                window->SpeedButton1Click();
            }
        });
        window->Translate(nullptr, error);
        // When no window opens, `Translate` returns with the timer still pending. Running it now,
        // while `error` and `script` are alive, keeps it from firing later on dangling references;
        // the visibility check makes it do nothing.
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST_F(ErrorWindow, ShowsTheReadableTextModallyAndOkCloses)
{
    readable(Variant("Registro já cadastrado:\njá existe um registro com esta chave."));
    translate(DatabaseError("ORA-00001: unique constraint (NORDA.PK) violated"), [&] {
        EXPECT_EQ(QApplication::activeModalWidget(), window);
        EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_EQ(window->size(), QSize(479, 208));
        // The lone \n from the database comes back as \r\n in the memo text.
        EXPECT_EQ(window->memoText(), "Registro já cadastrado:\r\njá existe um registro com esta chave.");
        EXPECT_EQ(window->sMensagemTecnica, "ORA-00001: unique constraint (NORDA.PK) violated");
        window->SpeedButton1->click();
    });
    // The expectations in the script count only if it ran, which this confirms.
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(leftOpen);
    ASSERT_EQ(fake.calls.size(), 1u);
    EXPECT_EQ(fake.calls[0].bindings[0].value, Variant("ORA-00001: unique constraint (NORDA.PK) violated"));
}

TEST_F(ErrorWindow, OnlyOkFecharAndEnterClose)
{
    readable(Variant("Número inválido."));
    const std::vector<std::function<void()>> ways{
        [&] { window->SpeedButton1->click(); },
        [&] { window->Fechar1->trigger(); },
        [&] { QTest::keyClick(window->Memo1, Qt::Key_Return); },
    };
    for (const auto& way : ways) {
        translate(DatabaseError("ORA-01722"), way);
        EXPECT_FALSE(leftOpen);
    }
    // This case must come last: it leaves the window open on purpose, and `leftOpen` would stay
    // true for any later check.
    translate(DatabaseError("ORA-01722"), [&] {
        QTest::keyClick(window->Memo1, Qt::Key_Escape);
        window->close();
        EXPECT_TRUE(window->isVisible());
    });
    EXPECT_TRUE(leftOpen);
}

TEST_F(ErrorWindow, CopyPutsTheFiveSupportLinesOnTheClipboard)
{
    readable(Variant("Primeira linha\nSegunda linha"));
    translate(DatabaseError("ORA-02292: integrity constraint violated"), [&] {
        window->Copiarinformaestcnicas1->trigger();
        window->SpeedButton1Click();
    });
    // The five entries are heading, shown text, blank, heading and technical message. The shown
    // text has two lines here, so the clipboard holds six.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              "****** Mensagem Exibida ******\r\nPrimeira linha\r\nSegunda linha\r\n\r\n"
              "****** Mensagem Técnica ******\r\nORA-02292: integrity constraint violated\r\n");
}

TEST_F(ErrorWindow, ANullMessageShowsAnEmptyTextAndCopyStillGivesFiveLines)
{
    readable(Variant());
    translate(DatabaseError("ORA-99999: sem texto"), [&] {
        EXPECT_EQ(window->Memo1->toPlainText(), "");
        window->Copiarinformaestcnicas1Click();
        window->SpeedButton1Click();
    });
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              "****** Mensagem Exibida ******\r\n\r\n\r\n****** Mensagem Técnica ******\r\nORA-99999: sem texto\r\n");
}

TEST_F(ErrorWindow, AFailedLookupShowsTheRawMessage)
{
    // The lookup fails with a different code from the original error, ORA-03114 against ORA-03113,
    // so the checks can tell which of the two is displayed.
    fake.failWith = "ORA-03114: not connected to ORACLE";
    translate(DatabaseError("ORA-03113: end-of-file on communication channel"), [&] {
        EXPECT_EQ(window->Memo1->toPlainText(), "ORA-03113: end-of-file on communication channel");
        EXPECT_EQ(window->sMensagemTecnica, "ORA-03113: end-of-file on communication channel");
    });
    EXPECT_EQ(shown, 1);
}

TEST_F(ErrorWindow, AccountingErrorsAreRecordedAndClearedWithoutTheWindow)
{
    // A marker value: finding it unchanged afterwards shows that the accounting branch leaves the
    // technical message alone.
    window->sMensagemTecnica = "anterior";
    int reports = 0;
    TF_Erro::setInconsistencyReport([&] { ++reports; });
    translate(DatabaseError("ORA-20100: CTB_ONLINE - Contabilização on-line não concluída"), [] {});
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(window->sMensagemTecnica, "anterior");
    // Exactly two statements, recording first and clearing second, so the readable text is not
    // looked up at all.
    ASSERT_EQ(fake.calls.size(), 2u);
    EXPECT_NE(fake.calls[0].sql.find("grava_inconsistencia"), std::string::npos);
    EXPECT_NE(fake.calls[1].sql.find("zera_inconsistencia"), std::string::npos);

    // In lower case it is an ordinary error.
    fake.calls.clear();
    readable(Variant("Contabilização pendente."));
    translate(DatabaseError("ORA-20100: ctb_online - pendente"),
              [&] { EXPECT_EQ(window->Memo1->toPlainText(), "Contabilização pendente."); });
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(reports, 1);
    ASSERT_EQ(fake.calls.size(), 1u);
    EXPECT_EQ(fake.calls[0].sql, kLookup);
}

TEST_F(ErrorWindow, AsTheApplicationsErrorEventAnEscapedErrorShowsTheWindow)
{
    readable(Variant("Tabela ou visão inexistente."));
    app::application().setOnException([this](const std::exception& e) { window->Translate(nullptr, e); });
    // `translate` is not used because the error has to enter through the application's handler;
    // the timer again acts while the window blocks.
    QTimer::singleShot(0, window, [&] {
        shown += window->isVisible();
        EXPECT_EQ(window->Memo1->toPlainText(), "Tabela ou visão inexistente.");
        window->SpeedButton1Click();
    });
    app::application().handleException(
        std::make_exception_ptr(DatabaseError("ORA-00942: table or view does not exist")));
    EXPECT_EQ(shown, 1);
    // The silent abort never reaches it.
    app::application().handleException(std::make_exception_ptr(Abort()));
    // Still only the lookup made for the first error; a second pass through `Translate` would have
    // added another.
    EXPECT_EQ(fake.calls.size(), 1u);
}

TEST_F(ErrorWindow, Screenshot)
{
    readable(Variant("Tabela ou visão inexistente, ou o usuário não tem permissão para acessá-la."));
    translate(DatabaseError("ORA-00942: table or view does not exist"), [&] {
        // Grabbed inside the script, while the window is on screen. Both sampled points lie within
        // its 479 by 208 area, one near the top left and one near the bottom right.
        const QImage image = window->grab().toImage();
        EXPECT_TRUE(image.save("erro.png"));
        // The band on the left is blue, the panel on the right white.
        EXPECT_EQ(image.pixelColor(40, 20).blue() > 120 && image.pixelColor(40, 20).red() < 60, true);
        EXPECT_EQ(image.pixelColor(470, 190), QColor(Qt::white));
        window->SpeedButton1Click();
    });
}

TEST_F(ErrorWindow, UnattendedTheTextGoesToStandardErrorWithoutTheWindow)
{
    window->unattended = true;
    readable(Variant("Número inválido."));
    ::testing::internal::CaptureStderr();
    // The script is empty because it is not expected to run. The lookup still happens and fills
    // the memo, and both the readable and the technical text are written to standard error.
    translate(DatabaseError("ORA-01722: invalid number"), [] {});
    const std::string written = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(window->Memo1->toPlainText(), "Número inválido.");
    EXPECT_NE(written.find("Número inválido."), std::string::npos);
    EXPECT_NE(written.find("ORA-01722: invalid number"), std::string::npos);
}

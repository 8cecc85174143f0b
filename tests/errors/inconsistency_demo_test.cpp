// The accounting inconsistency report on the demo host database, reached as the user reaches
// it: the library is loaded and attached to the host's connection, an event handler runs the
// accounting package, its CTB_ONLINE error goes to the library's error event, and the error
// window's accounting branch shows the recorded rows, prints them and clears them.

#include "support/demodb.h"

#include "appframework/application.h"
#include "appframework/guard.h"
#include "common/errors.h"
#include "common/formatsettings.h"
#include "dbaccess/query.h"
#include "demohost/routines.h"
#include "demohost/samples.h"
#include "errors/erro.h"
#include "errors/inconsistencia.h"
#include "oradb/engine.h"
#include "plugin/library.h"
#include "reportengine/report.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTableView>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

using namespace r206;
using namespace r206::errors;
using namespace r206::demohost;
using namespace r206::testsupport;

namespace {

using Window = TF_ProcessarContabilizacaoInconsistencia;

// A description of 600 characters for company 2, on top of the demo's own.
std::string longDescription()
{
    std::string text = "Rateio sem centro de custo:";
    for (int i = 1; text.size() < 600; ++i)
        text += " parcela " + std::to_string(i) + " do lançamento 77005 sem conta de resultado;";
    return text.substr(0, 600);
}

QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-raw"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    p.waitForFinished(-1);
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString withoutSpaces(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

QString screenshotDir()
{
    const QString dir = QStringLiteral(R206_SCREENSHOT_DIR);
    QDir().mkpath(dir);
    return dir;
}

// Polls for the active modal window and hands it to `body` until body returns true; gives up
// with a failure when none comes up. Each tick schedules a copy of itself.
struct ModalTick {
    std::function<bool(QWidget*)> body;
    std::shared_ptr<QElapsedTimer> since;

    void operator()() const
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible() && body(modal))
            return;
        if (since->elapsed() > 20000) {
            ADD_FAILURE() << "no modal window came up";
            if (modal)
                modal->close();
            return;
        }
        QTimer::singleShot(20, *this);
    }
};

void whenModal(std::function<bool(QWidget*)> body)
{
    auto since = std::make_shared<QElapsedTimer>();
    since->start();
    QTimer::singleShot(0, ModalTick{std::move(body), since});
}

class InconsistencyReportOnTheDemoDatabase : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        file_ = new DemoFile;
        path_ = file_->path();
        auto c = oradb::openEngine(path_);
        c->execute("insert into norda_fis.contabilizacao_pendente (id_contabilizacao_pendente, codigo_empresa, data, "
                   "chave, especie, documento, descricao_erro) values (900001, :e, sysdate, 5102, 'NFE ENTRADA', "
                   "'077006/U', :d)",
                   {{"e", Variant(static_cast<double>(kCompanySaoJoao))}, {"d", Variant(longDescription())}});
    }
    static void TearDownTestSuite()
    {
        delete file_;
        file_ = nullptr;
    }

    void SetUp() override
    {
        FormatSettings::current() = FormatSettings::brazilian();
        session_ = std::make_unique<DemoSession>(path_, SessionOptions{.attach = false});
        plugin::loadModule();
        plugin::module().DBSync(&connection());
        ASSERT_NE(F_Erro, nullptr);
        F_Erro->unattended = false; // the windows come up, and the tests answer them
    }

    void TearDown() override
    {
        plugin::unloadModule();
        session_.reset();
    }

    void company(std::int64_t code)
    {
        connection().execute("BEGIN NORDA.PKG_NORDA.SET_EMPRESA(:e); END;",
                             {{"e", Variant(static_cast<double>(code))}});
    }

    /// Rows of the inconsistency table this session sees.
    static double recorded(db::Connection& session)
    {
        auto cursor = session.open("select count(*) from norda_fis.inconsistencia_contabilizacao", {});
        std::vector<Variant> row;
        return cursor->fetch(row) ? row[0].toDouble() : -1;
    }

    /// The descriptions of the company's pending documents, as the package records them.
    std::vector<std::string> pending(std::int64_t code)
    {
        auto cursor = connection().open(
            "select descricao_erro from norda_fis.contabilizacao_pendente where codigo_empresa = :e order by data",
            {{"e", Variant(static_cast<double>(code))}});
        std::vector<std::string> out;
        for (std::vector<Variant> row; cursor->fetch(row);)
            out.push_back(row[0].toString());
        return out;
    }

    /// Runs `action` as an event handler of the library would (by default the accounting
    /// package, which fails with CTB_ONLINE when the company has pending documents); `inspect`
    /// gets the report window while it is shown, which is then closed. True when it was shown.
    bool raiseAccountingError(const std::function<void(Window&)>& inspect,
                              const std::function<void()>& action = contabiliza)
    {
        bool shown = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* window = dynamic_cast<Window*>(QApplication::activeModalWidget());
            if (!window || !window->isVisible() || shown)
                return;
            shown = true;
            poll.stop();
            inspect(*window);
            window->B_Sair->Click();
        });
        poll.start(20);
        app::runGuarded(action);
        poll.stop();
        QCoreApplication::processEvents();
        return shown;
    }

    static void contabiliza()
    {
        db::Query q;
        q.SQL().add("BEGIN NORDA_FIS.PKG_INCONSISTENCIA_CONTABIL.CONTABILIZA; END;");
        q.ExecSQL();
    }

    /// Prints through the print button and the print dialog, into a PDF file.
    static void printToFile(Window& window, const QString& pdf)
    {
        bool printed = false;
        whenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QPrintDialog*>(modal);
            if (!dialog)
                return false;
            if (auto* file = dialog->findChild<QLineEdit*>(QStringLiteral("filename")))
                file->setText(pdf);
            dialog->printer()->setOutputFileName(pdf);
            dialog->accept();
            printed = true;
            return true;
        });
        window.B_Imprime->Click();
        EXPECT_TRUE(printed);
    }

    static inline DemoFile* file_ = nullptr;
    static inline std::string path_;
    db::Connection& connection() { return session_->connection(); }

    std::unique_ptr<DemoSession> session_;
};

} // namespace

TEST_F(InconsistencyReportOnTheDemoDatabase, TheErrorShowsTheRecordedRowsPrintsThemAndClearsThem)
{
    // Another user's session has recorded its own inconsistencies and is about to show them.
    auto other = oradb::openEngine(path_);
    other->execute("BEGIN NORDA.PKG_NORDA.SET_EMPRESA(:e); END;",
                   {{"e", Variant(static_cast<double>(kCompanyTresRios))}});
    other->execute("BEGIN NORDA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia; END;", {});
    ASSERT_EQ(recorded(*other), 1234);

    company(kCompanyNorda);
    const QString pdf = screenshotDir() + "/inconsistencias.pdf";
    QFile::remove(pdf);
    QString periodo;
    const bool shown = raiseAccountingError([&](Window& w) {
        periodo = w.sPeriodoContabil;
        EXPECT_EQ(w.sEmpresaContabil.toStdString(), "NORDA ALIMENTOS LTDA");
        EXPECT_EQ(w.DS_Inconsistencia->rowCount(), 3); // this session's rows only
        EXPECT_EQ(w.footerText().toStdString(), "Total:3");
        EXPECT_EQ(recorded(connection()), 3); // recorded before the window came up

        // The window holding its rows, as the user sees it.
        w.cxGrid1->selectRow(0);
        QCoreApplication::processEvents();
        const QImage shot = w.grab().toImage();
        EXPECT_EQ(shot.size(), QSize(885, 560) * shot.devicePixelRatio());
        EXPECT_EQ(QColor(shot.pixel(860, 3)), QColor(Qt::white)); // the toolbar strip
        EXPECT_TRUE(shot.save(screenshotDir() + "/inconsistencias.png"));

        printToFile(w, pdf);
    });
    ASSERT_TRUE(shown);
    EXPECT_EQ(recorded(connection()), 0); // cleared after the window closed
    EXPECT_EQ(recorded(*other), 1234);    // for this session only

    ASSERT_TRUE(QFileInfo(pdf).size() > 0) << "nothing printed to " << pdf.toStdString();
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Relação Inconsistências Contabilização"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Empresa: NORDA ALIMENTOS LTDA"))) << text.toStdString();
    ASSERT_FALSE(periodo.isEmpty());
    EXPECT_TRUE(text.contains(QStringLiteral("Período: ") + periodo)) << text.toStdString();
    for (const auto& description : pending(kCompanyNorda))
        EXPECT_TRUE(withoutSpaces(text).contains(withoutSpaces(QString::fromStdString(description)))) << description;
    EXPECT_TRUE(text.contains(QStringLiteral("Norda - Sistemas Corporativos - RB")));
    EXPECT_TRUE(text.contains(QStringLiteral("Pag.: 1")) || text.contains(QStringLiteral("Pag.:1")));
}

TEST_F(InconsistencyReportOnTheDemoDatabase, ALongDescriptionIsCutInTheGridAndPrintedWholeOnSeveralLines)
{
    company(kCompanySaoJoao);
    const std::string whole = longDescription();
    const QString pdf = screenshotDir() + "/inconsistencias_descricao_longa.pdf";
    QFile::remove(pdf);
    QString cell;
    ASSERT_TRUE(raiseAccountingError([&](Window& w) {
        for (int r = 0; r < w.DS_Inconsistencia->rowCount(); ++r)
            if (whole.starts_with(w.DS_Inconsistencia->text(r, 5).toStdString().substr(0, 40)))
                cell = w.DS_Inconsistencia->text(r, 5);
        w.Relatorio->setDeviceType(report::DeviceType::PDFFile);
        w.Relatorio->setTextFileName(pdf);
        w.Relatorio->print();
    }));
    EXPECT_EQ(cell.size(), 250);
    EXPECT_EQ(cell, QString::fromStdString(whole).left(250));

    const QString text = pdfText(pdf);
    EXPECT_TRUE(withoutSpaces(text).contains(withoutSpaces(QString::fromStdString(whole))));
    // Wrapped within its column: no printed line holds more than a part of it.
    const QStringList lines = text.split(QLatin1Char('\n'));
    const auto parts = std::count_if(lines.begin(), lines.end(),
                                     [](const QString& line) { return line.contains(QStringLiteral("parcela")); });
    EXPECT_GE(parts, 6);
}

TEST_F(InconsistencyReportOnTheDemoDatabase, ThousandsOfRowsAreCountedWithTheThousandsSeparator)
{
    company(kCompanyTresRios);
    ASSERT_TRUE(raiseAccountingError([](Window& w) {
        EXPECT_EQ(w.DS_Inconsistencia->rowCount(), 1234);
        EXPECT_EQ(w.footerText().toStdString(), "Total:1.234");
    }));
    EXPECT_EQ(recorded(connection()), 0);
}

TEST_F(InconsistencyReportOnTheDemoDatabase, NothingRecordedNeverShowsTheWindow)
{
    company(kCompanyVale); // no pending documents
    const bool shown = raiseAccountingError(
        [](Window&) {}, [] { throw DatabaseError("ORA-20100: CTB_ONLINE - Contabilização on-line não concluída."); });
    EXPECT_FALSE(shown);
    EXPECT_EQ(recorded(connection()), 0);
}

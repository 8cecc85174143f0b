// The word-search dialog on the demo host database through the embedded engine: R206's
// manifest query, searched and ordered as the user would.

#include "support/demodb.h"

#include "appframework/application.h"
#include "appframework/messages.h"
#include "dbaccess/database.h"
#include "demohost/routines.h"
#include "demohost/samples.h"
#include "oradb/engine.h"
#include "search/markgrid.h"
#include "search/pesquisaglobal.h"
#include "search/pesquisaglobal2.h"
#include "search/pesquisaglobal5.h"
#include "search/pesquisaglobal5report.h"
#include "search/querymodel.h"

#include <QCheckBox>
#include <QToolButton>

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace r206;
using namespace r206::search;
using namespace r206::demohost;
using namespace r206::testsupport;

namespace {

// R206's manifest search: the company's manifests leaving on the chosen day.
std::string manifestSearch(const std::string& day, std::int64_t company)
{
    return std::string("select /*PRG# 351*/ r.sequencial_romaneio \"Romaneio\", TRUNC(r.data) \"Data\", re.nome "
                       "\"Região de Venda\" from norda_ven.romaneio r, norda_fin.regiao_venda re where "
                       "r.sequencial_regiao_venda = re.sequencial_regiao_venda   and r.data_saida = ")
           + "'" + day + "'" + "  and r.codigo_empresa = " + std::to_string(company);
}

class SearchOnTheDemoDatabase : public ::testing::Test {
protected:
    static void SetUpTestSuite() { file_ = new DemoFile; }
    static void TearDownTestSuite()
    {
        delete file_;
        file_ = nullptr;
    }

    void SetUp() override
    {
        session_ = std::make_unique<DemoSession>(file_->path());
        app::application();
        dialog_ = app::application().create<TF_PesquisaGlobal5>();
        app::application().setOnException([this](const std::exception& e) { errors_.emplace_back(e.what()); });
    }

    void TearDown() override
    {
        app::shutdownApplication();
        session_.reset();
    }

    Variant run(const std::function<void()>& script)
    {
        QTimer::singleShot(0, dialog_, [&] {
            script();
            if (dialog_->isVisible())
                dialog_->done(QDialog::Rejected);
        });
        return dialog_->Open(manifestSearch("05/03/2025", kCompanyNorda), 1, 1, 1, pgWordSearch, "");
    }

    void search(const QString& field, int op, const QString& word)
    {
        dialog_->ComboBox1->setCurrentText(field);
        dialog_->ComboBox2->setCurrentIndex(op);
        dialog_->Word_Search->setText(word);
        QTest::keyClick(dialog_->Word_Search, Qt::Key_Return);
    }

    std::vector<double> manifests() const
    {
        std::vector<double> out;
        for (int row = 0; row < dialog_->DS_Query->rowCount(); ++row)
            out.push_back(dialog_->DS_Query->valueAt(row, 0).toDouble());
        return out;
    }

    static inline DemoFile* file_ = nullptr;
    db::Connection& connection() { return session_->connection(); }

    std::unique_ptr<DemoSession> session_;
    TF_PesquisaGlobal5* dialog_ = nullptr;
    std::vector<std::string> errors_;
};

} // namespace

TEST_F(SearchOnTheDemoDatabase, PickAManifestBySearchingItsRegion)
{
    const Variant chosen = run([&] {
        EXPECT_EQ(manifests(), (std::vector<double>{1001, 1002, 1003, 1004, 1005}));
        search("Região de Venda", 0, "sul"); // Iniciado, Maiúsculas: Sul twice
        EXPECT_TRUE(dialog_->isVisible());
        EXPECT_EQ(manifests(), (std::vector<double>{1001, 1005}));
        // A title click keeps the filter.
        QHeaderView* header = dialog_->DBGrid1->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(0) + 5, header->height() / 2));
        EXPECT_EQ(manifests(), (std::vector<double>{1001, 1005}));
        search("Região de Venda", 2, "deste"); // Contendo: Sudeste and Nordeste
        EXPECT_EQ(manifests(), (std::vector<double>{1002, 1004}));
        search("Romaneio", 3, "1003"); // "=": one row closes the dialog
    });
    EXPECT_TRUE(errors_.empty()) << errors_.front();
    EXPECT_EQ(chosen.toDouble(), 1003);
}

TEST_F(SearchOnTheDemoDatabase, AQuoteOrAnAccentInTheWordIsOnlyCompared)
{
    const Variant chosen = run([&] {
        search("Região de Venda", 2, "d'Avila");
        EXPECT_TRUE(dialog_->isVisible());
        EXPECT_EQ(dialog_->DS_Query->rowCount(), 0);
        search("Região de Venda", 0, "exportação"); // sent as EXPORTAçãO: no match
        EXPECT_TRUE(dialog_->isVisible());
        dialog_->RadioIdentico->setChecked(true);
        search("Região de Venda", 0, "centro");
        EXPECT_TRUE(dialog_->isVisible());
        EXPECT_EQ(dialog_->DS_Query->rowCount(), 0);
        dialog_->RadioMinuscula->setChecked(true);
        search("Região de Venda", 0, "CENTRO");
    });
    EXPECT_TRUE(errors_.empty()) << errors_.front();
    EXPECT_EQ(chosen.toDouble(), 1003);
}

// --- The rest of the family on the same database: hostile words stay words -------------------

namespace {

// Words that would change a statement if they were spliced into it.
const char* const kHostileWords[] = {
    "'",
    "''",
    "--",
    "/*",
    "*/",
    ":1",
    ":WordSearch",
    "/* Clausula WHERE */",
    "/* Clausula ORDER BY */",
    "x' or '1'='1",
    "'; drop table norda_ven.romaneio; --",
    "\\",
    "%' --",
};

// The company's manifests of the day with their region; a manifest of the south counts as
// inactive, so that both situations have rows.
const std::string kRegionFlag =
    "select 0 sel, r.sequencial_romaneio \"Romaneio\", re.nome \"Regiao\", decode(re.nome, 'Sul', 0, 1) ativo "
    "from norda_ven.romaneio r, norda_fin.regiao_venda re where r.sequencial_regiao_venda = re.sequencial_regiao_venda "
    "and r.data_saida = '05/03/2025' and r.codigo_empresa = 1";

class FamilyOnTheDemoDatabase : public SearchOnTheDemoDatabase {
protected:
    void SetUp() override
    {
        SearchOnTheDemoDatabase::SetUp();
        // A message box would wait for a click: record them instead.
        auto recorder = std::make_unique<app::RecordingMessageService>();
        messages_ = recorder.get();
        app::application().setMessageService(std::move(recorder));
    }

    template <class Dialog, class Result>
    Result inModal(Dialog* dialog, const std::function<void()>& script, const std::function<Result()>& open)
    {
        QTimer::singleShot(0, dialog, [&, dialog] {
            script();
            if (dialog->isVisible())
                dialog->done(QDialog::Rejected);
        });
        return open();
    }

    static std::vector<double> numbers(const QueryModel* model, int field)
    {
        std::vector<double> out;
        for (int row = 0; row < model->rowCount(); ++row)
            out.push_back(model->valueAt(row, field).toDouble());
        return out;
    }

    app::RecordingMessageService* messages_ = nullptr;
};

} // namespace

TEST_F(FamilyOnTheDemoDatabase, MultiSelectionFiltersBySituationAndKeepsHostileWordsAsWords)
{
    const std::string before = contentOf(file_->path());
    auto* dialog = app::application().create<TF_PesquisaGlobal5Report>();
    dialog->parametrosPesquisa.Sql = kRegionFlag; // ATIVO found in the text
    dialog->parametrosPesquisa.utilizaMultiplasSelecao = true;
    dialog->parametrosPesquisa.ResultField = 1;
    const auto chosen = inModal<TF_PesquisaGlobal5Report, std::optional<std::vector<std::string>>>(
        dialog,
        [&] {
            EXPECT_EQ(numbers(dialog->DS_Query, 1), (std::vector<double>{1002, 1003, 1004})); // actives on show
            dialog->chkInativos->click();
            dialog->chkAtivos->click();
            EXPECT_EQ(numbers(dialog->DS_Query, 1), (std::vector<double>{1001, 1005})); // the south only
            EXPECT_EQ(dialog->cxGrid1DBTableView1->rowColour(0), QColor(Qt::red));
            for (const char* word : kHostileWords) {
                dialog->Word_Search->setText(QString::fromUtf8(word));
                QTest::keyClick(dialog->Word_Search, Qt::Key_Return);
                EXPECT_TRUE(dialog->isVisible()) << word;
                EXPECT_EQ(dialog->DS_Query->rowCount(), 0) << word;
            }
            dialog->Word_Search->clear();
            dialog->chkAtivos->click(); // both
            EXPECT_EQ(numbers(dialog->DS_Query, 1), (std::vector<double>{1001, 1002, 1003, 1004, 1005}));
            dialog->b_SelecionarTodos->click();
            QTest::mouseClick(
                dialog->cxGrid1->viewport(), Qt::LeftButton, {},
                dialog->cxGrid1->visualRect(dialog->cxGrid1DBTableView1->index(2, kCheckColumn)).center());
            dialog->B_OK->click();
        },
        [&] { return dialog->Open(); });
    EXPECT_TRUE(errors_.empty()) << errors_.front();
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, (std::vector<std::string>{"1001", "1002", "1004", "1005"}));
    EXPECT_EQ(contentOf(file_->path()), before); // the marks were never written
    EXPECT_TRUE(messages_->shown().empty());
}

TEST_F(FamilyOnTheDemoDatabase, FirstDialogBindsTheWordAndAlternatesTheOrder)
{
    auto* dialog = app::application().create<TF_PesquisaGlobal>();
    dialog->Query.SQL().setText(
        "select r.sequencial_romaneio \"Romaneio\", re.nome \"Regiao\" from norda_ven.romaneio r, "
        "norda_fin.regiao_venda re "
        "where upper(re.nome) like :WordSearch and r.sequencial_regiao_venda = re.sequencial_regiao_venda "
        "and r.data_saida = '05/03/2025' and r.codigo_empresa = 1");
    dialog->ResultField = 1;
    dialog->WordSearch = true;
    const Variant chosen = inModal<TF_PesquisaGlobal, Variant>(
        dialog,
        [&] {
            EXPECT_EQ(dialog->DS_Query->rowCount(), 5);
            for (const char* word : kHostileWords) {
                dialog->Word_Search->setText(QString::fromUtf8(word));
                QTest::keyClick(dialog->Word_Search, Qt::Key_Return);
                EXPECT_EQ(dialog->DS_Query->rowCount(), 0) << word;
            }
            dialog->RadioButton2->setChecked(true);
            dialog->Word_Search->setText("su"); // Sul and Sudeste
            QTest::keyClick(dialog->Word_Search, Qt::Key_Return);
            QHeaderView* header = dialog->DBGrid1->horizontalHeader();
            const std::vector<double> orders[] = {{1001, 1002, 1005}, {1005, 1002, 1001}, {1001, 1002, 1005}};
            for (const auto& expected : orders) {
                QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                                  QPoint(header->sectionViewportPosition(0) + 5, header->height() / 2));
                EXPECT_EQ(numbers(dialog->DS_Query, 0), expected);
            }
            dialog->DBGrid1->setCurrentIndex(dialog->DS_Query->index(2, 1));
            dialog->B_OK->click();
        },
        [&] { return dialog->Open(); });
    EXPECT_TRUE(errors_.empty()) << errors_.front();
    EXPECT_EQ(chosen.toDouble(), 1005);
    EXPECT_EQ(dialog->GetResults(2), Variant("Sul"));
}

TEST_F(FamilyOnTheDemoDatabase, SecondDialogAndConsultationOrderKeepHostileWordsAsWords)
{
    auto* dialog = app::application().create<TF_PesquisaGlobal2>();
    const Variant chosen = inModal<TF_PesquisaGlobal2, Variant>(
        dialog,
        [&] {
            for (const char* word : kHostileWords) {
                dialog->Word_Search->setText(QString::fromUtf8(word));
                dialog->RadioIdentico->setChecked(true);
                QTest::keyClick(dialog->Word_Search, Qt::Key_Return);
                EXPECT_EQ(dialog->DS_Query->rowCount(), 0) << word;
            }
            dialog->RadioMaiuscula->setChecked(true);
            dialog->ComboBox1->setCurrentText("Região de Venda");
            dialog->Word_Search->setText("centro");
            QTest::keyClick(dialog->Word_Search, Qt::Key_Return);
            EXPECT_TRUE(dialog->isVisible()); // one row does not confirm here
            EXPECT_EQ(numbers(dialog->DS_Query, 0), (std::vector<double>{1003}));
            QTest::keyClick(dialog->DBGrid1, Qt::Key_Return);
        },
        [&] { return dialog->Open(manifestSearch("05/03/2025", kCompanyNorda), 1, 3, 1, pgWordSearch); });
    EXPECT_TRUE(errors_.empty()) << errors_.front();
    EXPECT_EQ(chosen.toDouble(), 1003);
}

// The word-search dialog on the demo host database through the embedded engine: R206's
// manifest query, searched and ordered as the user would.

#include "../demohost/demohost_test_util.h"

#include "appframework/application.h"
#include "dbaccess/database.h"
#include "demohost/routines.h"
#include "demohost/samples.h"
#include "oradb/engine.h"
#include "search/pesquisaglobal5.h"
#include "search/querymodel.h"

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
using namespace r206::demohost::testing;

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
    static void SetUpTestSuite()
    {
        registerHostRoutines();
        dir_ = new TempDir;
        path_ = dir_->file("host.db");
        createDemoDatabase(path_, testOptions());
    }
    static void TearDownTestSuite()
    {
        delete dir_;
        dir_ = nullptr;
    }

    void SetUp() override
    {
        connection_ = oradb::openEngine(path_);
        connection_->execute("BEGIN NORDA.SET_NLS_PARAMETERS; END;", {});
        app::application();
        database_ = std::make_unique<db::Database>();
        database_->setDatabaseName("Data_Base");
        database_->setHandle(connection_.get());
        dialog_ = app::application().create<TF_PesquisaGlobal5>();
        app::application().setOnException([this](const std::exception& e) { errors_.emplace_back(e.what()); });
    }

    void TearDown() override
    {
        app::shutdownApplication();
        database_.reset();
        connection_.reset();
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

    static inline TempDir* dir_ = nullptr;
    static inline std::string path_;
    std::unique_ptr<oradb::EngineConnection> connection_;
    std::unique_ptr<db::Database> database_;
    TF_PesquisaGlobal5* dialog_ = nullptr;
    std::vector<std::string> errors_;
};

} // namespace

TEST_F(SearchOnTheDemoDatabase, PickAManifestBySearchingItsRegion)
{
    const Variant chosen = run([&] {
        EXPECT_EQ(manifests(), (std::vector<double>{1001, 1002, 1003, 1004, 1005}));
        search("Região de Venda", 0, "sul");  // Iniciado, Maiúsculas: Sul twice
        EXPECT_TRUE(dialog_->isVisible());
        EXPECT_EQ(manifests(), (std::vector<double>{1001, 1005}));
        // A title click keeps the filter.
        QHeaderView* header = dialog_->DBGrid1->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(0) + 5, header->height() / 2));
        EXPECT_EQ(manifests(), (std::vector<double>{1001, 1005}));
        search("Região de Venda", 2, "deste");  // Contendo: Sudeste and Nordeste
        EXPECT_EQ(manifests(), (std::vector<double>{1002, 1004}));
        search("Romaneio", 3, "1003");  // "=": one row closes the dialog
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
        search("Região de Venda", 0, "exportação");  // sent as EXPORTAçãO: no match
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

#pragma once
// The rows the export tests write: a query on a canned connection under the alias
// "Data_Base", with a code that looks like a number, texts, an integer and a decimal
// number, a date and a date written as text, and a second row of nulls.

#include "../dbaccess/fakedriver.h"

#include "common/datetime.h"
#include "dbaccess/database.h"
#include "dbaccess/query.h"

#include <QTemporaryDir>

#include <memory>
#include <string>

namespace r206::reportframework::test {

inline const char* const kExportStatement = "select * from export_rows";

inline DateTime abate()
{
    return *DateTime::fromDate(2024, 3, 15);
}
inline DateTime validade()
{
    return *DateTime::fromDate(2024, 4, 20);
}

inline db::testing::Result exportRows(bool empty = false)
{
    using db::ColumnType;
    db::testing::Result r;
    r.columns = {{"CODIGO", ColumnType::Text}, {"PRODUTO", ColumnType::Text},    {"CAIXAS", ColumnType::Number},
                 {"PESO", ColumnType::Number}, {"DATA_ABATE", ColumnType::Date}, {"VALIDADE", ColumnType::Text}};
    if (!empty) {
        r.rows.push_back({Variant("00123"), Variant("Picanha bovina resfriada"), Variant(std::int64_t{12}),
                          Variant(1234.5), Variant(abate()), Variant("20/04/2024")});
        r.rows.push_back({Variant(), Variant("Alcatra"), Variant(), Variant(), Variant(), Variant()});
    }
    return r;
}

/// The canned connection attached to a database component "Data_Base", a query on it and
/// a temporary folder for the files.
struct ExportData {
    db::testing::FakeConnection connection;
    std::unique_ptr<db::Database> database;
    std::unique_ptr<db::Query> query;
    QTemporaryDir folder;

    explicit ExportData(bool empty = false)
    {
        connection.results[std::string(kExportStatement) + "\n"] = exportRows(empty);
        database = std::make_unique<db::Database>();
        database->setDatabaseName("Data_Base");
        database->setHandle(&connection);
        query = std::make_unique<db::Query>("Data_Base");
        query->SQL().add(kExportStatement);
        query->Open();
    }
    ~ExportData()
    {
        query.reset();
        database->close();
    }
    std::string file(const char* name) const { return folder.filePath(QString::fromUtf8(name)).toStdString(); }
};

} // namespace r206::reportframework::test

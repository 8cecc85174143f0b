// The engine's rows through the access layer in its three ways of reading (kept, forward-only,
// read ahead on a second thread): the same values, types and nulls, texts of every length read
// into reused buffers, and an error of a later row reaching the reader at that row.

#include "engine_fixture.h"

#include "dbaccess/database.h"
#include "dbaccess/query.h"

#include <string>
#include <vector>

namespace r206::oradb::test {

namespace {

class RowPath : public EngineTest {
protected:
    static constexpr int kRows = 5 * static_cast<int>(db::Query::kReadAheadBlock) + 7;

    void SetUp() override
    {
        EngineTest::SetUp();
        exec("CREATE TABLE ROWPATH (N NUMBER PRIMARY KEY, T VARCHAR2(100), D DATE, V VARCHAR2(10), R NUMBER)");
        // One block, one transaction: texts from empty (null) to longer than any small-string
        // buffer, dates and numbers with nulls between them.
        std::string block = "BEGIN\n";
        for (int i = 1; i <= kRows; ++i) {
            const std::string text(static_cast<std::size_t>((i * 7) % 45), static_cast<char>('a' + i % 26));
            block += "INSERT INTO ROWPATH VALUES (" + std::to_string(i) + ", '" + text + "', "
                     + (i % 4 == 0 ? "NULL" : "TO_DATE('2024-03-05', 'YYYY-MM-DD') + " + std::to_string(i) + " / 8")
                     + ", '" + std::to_string(i) + "', " + (i % 5 == 0 ? "NULL" : std::to_string(i) + ".25") + ");\n";
        }
        block += "END;";
        exec(block);
        database_.setDatabaseName("Data_Base");
        database_.setHandle(db_.get());
    }

    void TearDown() override
    {
        database_.close();
        EngineTest::TearDown();
    }

    struct Read {
        std::vector<std::string> rows; ///< each value's type and text
        std::string error;
    };

    /// Reads every row of `sql` in one of the ways; a value as "type:text".
    static Read read(const std::string& sql, bool forwardOnly, bool readAhead)
    {
        db::Query q;
        q.UniDirectional = forwardOnly;
        q.ReadAhead = readAhead;
        q.SQL().setText(sql);
        Read out;
        try {
            for (q.Open(); !q.Eof(); q.Next()) {
                std::string row;
                for (std::size_t i = 0; i < q.FieldCount(); ++i) {
                    const Variant v = q.Fields(i).AsVariant();
                    row += std::to_string(static_cast<int>(v.type())) + ":" + render(v) + "|";
                }
                out.rows.push_back(row);
            }
        } catch (const DatabaseError& e) {
            out.error = e.what();
        }
        return out;
    }

    db::Database database_;
};

TEST_F(RowPath, EveryWayOfReadingGivesTheSameRows)
{
    const struct {
        const char* sql;
        std::size_t rows; // rows before the end or the error
        const char* error;
    } cases[] = {
        {"SELECT N, T, D, R, T || 'x' TX FROM ROWPATH ORDER BY N", kRows, ""},
        // TO_NUMBER fails on row 200 only; the rows before it come first, in every way.
        {"SELECT N, T, D, TO_NUMBER(DECODE(N, 200, 'x', V)) NV FROM ROWPATH ORDER BY N", 199,
         "ORA-01722: invalid number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        const Read kept = read(c.sql, false, false);
        EXPECT_EQ(kept.rows.size(), c.rows);
        EXPECT_EQ(kept.error, c.error);
        ASSERT_FALSE(kept.rows.empty());
        // Values as the engine gives them: a number, a text, a date, a null.
        EXPECT_EQ(kept.rows[0].substr(0, 4), "1:1|");
        EXPECT_NE(kept.rows[3].find("|0:|"), std::string::npos); // row 4: no date
        for (const bool readAhead : {false, true}) {
            SCOPED_TRACE(readAhead ? "read ahead" : "forward-only");
            const Read once = read(c.sql, true, readAhead);
            EXPECT_EQ(once.rows, kept.rows);
            EXPECT_EQ(once.error, kept.error);
        }
    }
}

} // namespace

} // namespace r206::oradb::test

#pragma once
// The query component: a statement kept as text lines, its named parameters, and the rows it
// returns. Created for one use (or placed on a window) and bound to a database component by
// its alias.
//
//   Query q("Data_Base");
//   q.SQL().add("select RAZAO_SOCIAL NOME from NORDA_FIS.EMPRESA WHERE Codigo_Empresa=:empresa");
//   q.ParamByName("empresa").AsFloat(1);
//   q.Open();
//   for (; !q.Eof(); q.Next()) use(q.FieldByName("NOME").AsString());

#include "common/variant.h"
#include "dbaccess/driver.h"
#include "dbaccess/stringlist.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace r206::db {

class Database;
class Query;

/// A named parameter. Setting a value also sets its type.
class Param {
public:
    explicit Param(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }
    void AsString(std::string value) { set(Variant(std::move(value))); }
    void AsFloat(double value) { set(Variant(value)); }
    void AsInteger(std::int64_t value) { set(Variant(value)); }
    void AsDateTime(DateTime value) { set(Variant(value)); }
    void setValue(Variant value) { set(std::move(value)); }
    /// Sets the value to null (a value all the same: the statement runs with NULL).
    void Clear() { set(Variant()); }
    const Variant& value() const { return value_; }
    /// False until a value (null included) has been given.
    bool bound() const { return bound_; }

private:
    void set(Variant value)
    {
        value_ = std::move(value);
        bound_ = true;
    }
    std::string name_;
    Variant value_;
    bool bound_ = false;
};

/// A column of the query's current row.
class Field {
public:
    Field(Query& owner, std::size_t index, Column column) : owner_(&owner), index_(index), column_(std::move(column)) {}
    const std::string& FieldName() const { return column_.name; }
    ColumnType type() const { return column_.type; }
    std::size_t index() const { return index_; }

    /// A NULL reads as empty text, 0, day 0 or a null variant.
    std::string AsString() const;
    double AsFloat() const;
    std::int64_t AsInteger() const;
    DateTime AsDateTime() const;
    Variant AsVariant() const;
    bool IsNull() const;

    /// Display format for numbers ("##,###,##0.00"), empty for the default.
    std::string DisplayFormat;

private:
    Query* owner_;
    std::size_t index_;
    Column column_;
};

class Query {
public:
    explicit Query(std::string databaseName = "Data_Base");
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    std::string DatabaseName;

    /// Forward-only reading for pipelines that pass over the rows once (a report to a file):
    /// only the current row is kept, so memory does not grow with the rows. First() is
    /// refused once the cursor has left the first row; open the query again for another
    /// pass. Set it while the query is closed.
    bool UniDirectional = false;

    /// With UniDirectional: a second thread reads the following rows (about a thousand at most,
    /// handed over in blocks of kReadAheadBlock) while the caller works on the current one,
    /// as a report lays out its pages. The rows, their order and the errors are those of
    /// reading one at a time; a failure of a later row is thrown by the Next that reaches it.
    /// While rows remain, the connection is the reader's: another statement on the same
    /// database component is refused until the rows end or the query closes. Set it while
    /// the query is closed.
    bool ReadAhead = false;
    /// The rows a read-ahead query takes from its reader at a time (fewer at the end).
    static constexpr std::size_t kReadAheadBlock = 256;
    /// True while a second thread reads this query's rows.
    bool readingAhead() const { return reader_ != nullptr; }

    /// The statement's lines. Changing them closes the query and re-reads its parameters.
    StringList& SQL() { return sql_; }
    const StringList& SQL() const { return sql_; }

    /// The statement's parameters in order of first occurrence; a name that occurs several
    /// times is one parameter. ":1" is the parameter named "1".
    const std::vector<Param>& Params() const { return params_; }
    /// Name matched without regard to case; an error when the statement has no such name.
    Param& ParamByName(std::string_view name);
    Param* FindParam(std::string_view name);

    /// Runs the row-returning statement; the cursor stands on the first row.
    void Open();
    void Close();
    bool Active() const { return active_; }
    void setActive(bool active) { active ? Open() : Close(); }
    /// Runs a statement, or a BEGIN … END; block, that returns no rows.
    void ExecSQL();
    /// Rows affected by the last ExecSQL.
    std::int64_t RowsAffected() const { return rowsAffected_; }

    void First();
    void Next();
    /// Moves back one row; from the end (Eof), back onto the last row, which the cursor still
    /// stands on. False, and nothing moved, on the first row. A forward-only query keeps the
    /// row before the current one and steps back one row only, until Next moves on again.
    bool Prior();
    bool Eof() const;
    bool IsEmpty() const;
    /// Position of the current row counting from 1; 0 when empty or closed.
    std::size_t RecNo() const;

    std::size_t FieldCount() const { return fields_.size(); }
    Field& Fields(std::size_t index);
    Field& FieldByName(std::string_view name);
    Field* FindField(std::string_view name);

    /// Runs after every successful Open.
    std::function<void(Query&)> AfterOpen;

    /// The current row's value of a column; null when closed or empty.
    const Variant& value(std::size_t index) const;

private:
    void sqlChanged();
    Database& database() const;
    Bindings bindings() const;
    bool fetchOne();
    void startReader();
    void stopReader();
    void refuseWhileAnotherReads(Database& db) const;

    /// The rows a two-way query has read, `width` values each, kept in blocks of rows: one
    /// allocation per block, not one per row.
    class KeptRows {
    public:
        void reset(std::size_t width);
        /// Moves the values of `row` in as the next row (missing values null).
        void append(std::vector<Variant>& row);
        std::size_t size() const { return count_; }
        std::size_t width() const { return width_; }
        const Variant* row(std::size_t index) const;

    private:
        Variant* slot(std::size_t index) const;
        std::size_t width_ = 0;
        std::size_t count_ = 0;
        std::vector<std::unique_ptr<Variant[]>> blocks_;
    };
    std::size_t rowCount() const { return rows_.size() + kept_.size(); }

    StringList sql_;
    std::vector<Param> params_;
    std::vector<Field> fields_;
    std::unique_ptr<Cursor> cursor_;
    std::vector<std::vector<Variant>> rows_; ///< unidirectional: the current row
    KeptRows kept_;                          ///< two-way: every row read
    std::vector<Variant> spare_;             ///< the row being read; unidirectional: after a
                                             ///< read, the one before the current row
    bool spareIsPrevious_ = false;           ///< unidirectional: spare_ holds the previous row
    enum class Back { None, FromRow, FromEof };
    Back back_ = Back::None; ///< unidirectional: where Prior stepped back from
    std::size_t current_ = 0;
    std::size_t position_ = 0; ///< unidirectional: number of the current row
    bool active_ = false;
    bool eof_ = true;
    bool exhausted_ = true;
    std::int64_t rowsAffected_ = 0;
    Database* openOn_ = nullptr;
    struct Reader;
    std::unique_ptr<Reader> reader_;
};

/// The names of the parameters of a statement, in order of first occurrence, without
/// duplicates (matched without regard to case). A parameter is a colon followed by a name
/// (letters, digits, '_', '$', '#') outside quotes and comments; "::" and ":=" are not.
std::vector<std::string> parameterNames(std::string_view sql);

} // namespace r206::db

#include "query.h"

#include "common/errors.h"
#include "common/formatsettings.h"
#include "common/oraerrors.h"
#include "dbaccess/database.h"
#include "dbaccess/textutil.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace r206::db {

namespace {

const Variant& nullValue()
{
    static const Variant null;
    return null;
}

bool isNameChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#'
           || static_cast<unsigned char>(c) >= 0x80;
}

} // namespace

std::vector<std::string> parameterNames(std::string_view sql)
{
    std::vector<std::string> names;
    const std::size_t n = sql.size();
    std::size_t i = 0;
    while (i < n) {
        const char c = sql[i];
        if (c == '\'' || c == '"') {
            const auto close = sql.find(c, i + 1);
            i = close == std::string_view::npos ? n : close + 1;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            const auto eol = sql.find('\n', i);
            i = eol == std::string_view::npos ? n : eol + 1;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            const auto close = sql.find("*/", i + 2);
            i = close == std::string_view::npos ? n : close + 2;
        } else if (c == ':') {
            if (i + 1 < n && (sql[i + 1] == ':' || sql[i + 1] == '=')) {
                i += 2;
                continue;
            }
            std::size_t j = i + 1;
            while (j < n && isNameChar(sql[j]))
                ++j;
            if (j > i + 1) {
                std::string name(sql.substr(i + 1, j - i - 1));
                bool seen = false;
                for (const auto& existing : names)
                    seen = seen || equalsNoCase(existing, name);
                if (!seen)
                    names.push_back(std::move(name));
            }
            i = j;
        } else {
            ++i;
        }
    }
    return names;
}

// ---- Field -----------------------------------------------------------------------------

bool Field::IsNull() const
{
    return owner_->value(index_).isNull();
}

Variant Field::AsVariant() const
{
    return owner_->value(index_);
}

std::string Field::AsString() const
{
    return owner_->value(index_).toString();
}

double Field::AsFloat() const
{
    return owner_->value(index_).toDouble();
}

std::int64_t Field::AsInteger() const
{
    return owner_->value(index_).toInt();
}

DateTime Field::AsDateTime() const
{
    return owner_->value(index_).toDateTime();
}

// ---- Query::KeptRows ---------------------------------------------------------------------

namespace {
// Blocks of 16, 32, 64 and 128 rows, then of 256: a query of a few rows allocates little, a
// long one a block per 256 rows.
constexpr std::size_t kFirstBlockRows = 16;
constexpr std::size_t kGrowingBlocks = 4;
constexpr std::size_t kBlockRows = 256;
constexpr std::size_t kRowsInGrowingBlocks = kFirstBlockRows * ((std::size_t{1} << kGrowingBlocks) - 1);

/// The block of a row and its place in it.
std::pair<std::size_t, std::size_t> blockOf(std::size_t index)
{
    if (index < kRowsInGrowingBlocks) {
        const std::size_t block = static_cast<std::size_t>(std::bit_width(index / kFirstBlockRows + 1)) - 1;
        return {block, index - kFirstBlockRows * ((std::size_t{1} << block) - 1)};
    }
    const std::size_t rest = index - kRowsInGrowingBlocks;
    return {kGrowingBlocks + rest / kBlockRows, rest % kBlockRows};
}

std::size_t blockRows(std::size_t block)
{
    return block < kGrowingBlocks ? kFirstBlockRows << block : kBlockRows;
}
} // namespace

void Query::KeptRows::reset(std::size_t width)
{
    blocks_.clear();
    count_ = 0;
    width_ = width;
}

Variant* Query::KeptRows::slot(std::size_t index) const
{
    const auto [block, place] = blockOf(index);
    return blocks_[block].get() + place * width_;
}

const Variant* Query::KeptRows::row(std::size_t index) const
{
    return slot(index);
}

void Query::KeptRows::append(std::vector<Variant>& row)
{
    const std::size_t block = blockOf(count_).first;
    if (block == blocks_.size())
        blocks_.push_back(std::make_unique<Variant[]>(blockRows(block) * std::max<std::size_t>(width_, 1)));
    Variant* values = slot(count_);
    const std::size_t n = std::min(row.size(), width_);
    for (std::size_t i = 0; i < n; ++i)
        values[i] = std::move(row[i]);
    ++count_;
}

// ---- Query -----------------------------------------------------------------------------

/// The second thread of a read-ahead query and the rows it has read that the query has not
/// reached yet. The rows pass in blocks: the reader fills a block on its own and hands it over
/// whole, the query takes it whole and steps through it without a lock, then hands it back
/// with the row buffers (and their texts' memory) to be read into again. At most kBlocks
/// blocks exist: the one the query steps through and the reader's.
/// Each side wakes the other only when it sleeps, and the query wakes a sleeping reader only
/// when half the blocks are free again (or it has nothing left to step through), so that the
/// reader reads several blocks at a go: a wake-up per few hundred rows, not per block.
struct Query::Reader {
    static constexpr std::size_t kBlocks = 4;
    static constexpr std::size_t kWakeReader = kBlocks / 2; ///< free blocks that wake the reader
    struct Block {
        std::vector<std::vector<Variant>> rows; ///< buffers; the first `count` hold rows
        std::size_t count = 0;
    };
    std::mutex mutex;
    std::condition_variable rowsReady; ///< the query waits for a block or the end
    std::condition_variable roomFree;  ///< the reader waits for a block handed back
    std::deque<Block> full;            ///< read, in order, not reached yet
    std::vector<Block> free;           ///< handed back, to be read into
    bool finished = false;             ///< the cursor gave its last row, or failed
    std::exception_ptr error;          ///< its failure, after the rows in `full`
    std::atomic<bool> stop = false;    ///< the query closes
    bool readerSleeps = false;         ///< the reader waits on roomFree
    bool querySleeps = false;          ///< the query waits on rowsReady
    std::thread thread;
    // The query's side, touched by its thread only.
    Block current;        ///< the block it steps through
    std::size_t next = 0; ///< the next row of `current`
};

Query::Query(std::string databaseName) : DatabaseName(std::move(databaseName))
{
    sql_.onChange = [this] { sqlChanged(); };
}

Query::~Query()
{
    Close();
}

void Query::sqlChanged()
{
    Close();
    std::vector<Param> fresh;
    for (auto& name : parameterNames(sql_.text())) {
        // Keep the value of a parameter that survives the change, as the lines of a
        // statement are often built one at a time.
        Param p(name);
        if (const Param* old = FindParam(name); old && old->bound())
            p.setValue(old->value());
        fresh.push_back(std::move(p));
    }
    params_ = std::move(fresh);
}

Param* Query::FindParam(std::string_view name)
{
    for (auto& p : params_)
        if (equalsNoCase(p.name(), name))
            return &p;
    return nullptr;
}

Param& Query::ParamByName(std::string_view name)
{
    if (Param* p = FindParam(name))
        return *p;
    throw Error("Parameter '" + std::string(name) + "' not found");
}

Database& Query::database() const
{
    Database* db = findDatabase(DatabaseName);
    if (!db)
        throw Error("Unknown database: " + DatabaseName);
    return *db;
}

Bindings Query::bindings() const
{
    Bindings out;
    out.reserve(params_.size());
    for (const auto& p : params_) {
        if (!p.bound())
            ora::raise<1008>(" (no value for parameter '" + p.name() + "')");
        out.push_back(Binding{p.name(), p.value()});
    }
    return out;
}

void Query::Open()
{
    if (active_)
        return;
    Database& db = database();
    refuseWhileAnotherReads(db);
    Connection& connection = db.connection();
    auto cursor = connection.open(sql_.text(), bindings());
    fields_.clear();
    const auto& columns = cursor->columns();
    for (std::size_t i = 0; i < columns.size(); ++i)
        fields_.emplace_back(*this, i, columns[i]);
    cursor_ = std::move(cursor);
    rows_.clear();
    kept_.reset(columns.size());
    current_ = 0;
    position_ = 0;
    spareIsPrevious_ = false;
    back_ = Back::None;
    exhausted_ = false;
    active_ = true;
    openOn_ = &db;
    db.addDataSet(this);
    try {
        eof_ = !fetchOne();
        if (UniDirectional && ReadAhead && !exhausted_)
            startReader();
        if (AfterOpen)
            AfterOpen(*this);
    } catch (...) {
        Close();
        throw;
    }
}

void Query::refuseWhileAnotherReads(Database& db) const
{
    for (const Query* q : db.dataSets())
        if (q != this && q->readingAhead())
            throw Error("Another query is still reading its rows on this connection");
}

void Query::startReader()
{
    reader_ = std::make_unique<Reader>();
    Reader& r = *reader_;
    r.free.reserve(Reader::kBlocks);    // handing a block back never allocates
    r.free.resize(Reader::kBlocks - 1); // and `current`, empty until the first block comes
    Cursor& cursor = *cursor_;
    r.thread = std::thread([&r, &cursor] {
        for (;;) {
            Reader::Block block;
            {
                std::unique_lock lock(r.mutex);
                if (r.free.empty() && !r.stop) {
                    r.readerSleeps = true;
                    r.roomFree.wait(lock, [&r] { return !r.free.empty() || r.stop; });
                    r.readerSleeps = false;
                }
                if (r.stop)
                    return;
                block = std::move(r.free.back());
                r.free.pop_back();
            }
            block.count = 0;
            bool more = true;
            std::exception_ptr error;
            while (block.count < kReadAheadBlock && !r.stop.load(std::memory_order_relaxed)) {
                try {
                    if (block.rows.size() == block.count)
                        block.rows.emplace_back();
                    more = cursor.fetch(block.rows[block.count]);
                } catch (...) {
                    error = std::current_exception();
                    more = false;
                }
                if (!more)
                    break;
                ++block.count;
            }
            bool wake = false;
            {
                const std::lock_guard lock(r.mutex);
                if (block.count > 0)
                    r.full.push_back(std::move(block));
                if (!more) {
                    r.finished = true;
                    r.error = error;
                }
                wake = r.querySleeps;
            }
            if (wake)
                r.rowsReady.notify_one();
            if (!more)
                return;
        }
    });
}

void Query::stopReader()
{
    if (!reader_)
        return;
    {
        const std::lock_guard lock(reader_->mutex);
        reader_->stop = true;
    }
    reader_->roomFree.notify_all();
    reader_->thread.join();
    reader_.reset();
}

void Query::Close()
{
    if (openOn_) {
        // The component may already be gone at shut-down; only a live one is told.
        if (Database* db = findDatabase(DatabaseName); db == openOn_)
            db->removeDataSet(this);
        openOn_ = nullptr;
    }
    stopReader(); // before the cursor it reads goes
    cursor_.reset();
    rows_.clear();
    kept_.reset(0);
    spare_.clear();
    fields_.clear();
    current_ = 0;
    position_ = 0;
    spareIsPrevious_ = false;
    back_ = Back::None;
    active_ = false;
    eof_ = true;
    exhausted_ = true;
}

void Query::ExecSQL()
{
    Close();
    Database& db = database();
    refuseWhileAnotherReads(db);
    rowsAffected_ = db.connection().execute(sql_.text(), bindings());
}

bool Query::fetchOne()
{
    if (exhausted_)
        return false;
    if (reader_) {
        Reader& r = *reader_;
        if (r.next == r.current.count) {
            // The block is passed: back to the reader with its buffers, and on to the next.
            std::unique_lock lock(r.mutex);
            r.current.count = 0;
            r.free.push_back(std::move(r.current));
            r.current = {};
            r.next = 0;
            if (r.readerSleeps && (r.free.size() >= Reader::kWakeReader || r.full.empty()))
                r.roomFree.notify_one();
            if (r.full.empty() && !r.finished) {
                r.querySleeps = true;
                r.rowsReady.wait(lock, [&r] { return !r.full.empty() || r.finished; });
                r.querySleeps = false;
            }
            if (!r.full.empty()) {
                r.current = std::move(r.full.front());
                r.full.pop_front();
            }
        }
        if (r.next < r.current.count) {
            spare_.swap(rows_[0]); // the previous row, for one step back
            rows_[0].swap(r.current.rows[r.next++]);
            spareIsPrevious_ = true;
            ++position_;
            return true;
        }
        const std::exception_ptr error = r.error;
        stopReader();
        exhausted_ = true;
        spareIsPrevious_ = false;
        cursor_.reset();
        if (error)
            std::rethrow_exception(error);
        return false;
    }
    if (UniDirectional) {
        // The row is read beside the current one, which stays when the rows end.
        if (!cursor_->fetch(spare_)) {
            exhausted_ = true;
            spareIsPrevious_ = false;
            cursor_.reset();
            return false;
        }
        spareIsPrevious_ = !rows_.empty();
        if (rows_.empty())
            rows_.emplace_back();
        rows_[0].swap(spare_);
        ++position_;
        return true;
    }
    if (!cursor_->fetch(spare_)) {
        exhausted_ = true;
        cursor_.reset();
        return false;
    }
    kept_.append(spare_);
    return true;
}

void Query::First()
{
    if (!active_)
        throw Error("Cannot perform this operation on a closed dataset");
    if (UniDirectional && position_ > 1)
        throw Error("Operation not allowed on a unidirectional dataset: its rows have been passed");
    if (UniDirectional && back_ != Back::None)
        return; // stepped back onto the first row: already there
    current_ = 0;
    eof_ = rowCount() == 0;
}

void Query::Next()
{
    if (!active_)
        throw Error("Cannot perform this operation on a closed dataset");
    if (UniDirectional && back_ != Back::None) {
        // Forward again onto the row Prior stepped back from.
        if (back_ == Back::FromRow) {
            rows_[0].swap(spare_);
            ++position_;
        } else {
            eof_ = true;
        }
        back_ = Back::None;
        return;
    }
    if (eof_)
        return;
    if (UniDirectional) {
        if (!fetchOne())
            eof_ = true; // the cursor stays on the last row
        return;
    }
    if (current_ + 1 < kept_.size() || fetchOne())
        ++current_;
    else
        eof_ = true; // the cursor stays on the last row
}

bool Query::Prior()
{
    if (!active_)
        throw Error("Cannot perform this operation on a closed dataset");
    if (rowCount() == 0)
        return false;
    if (eof_) {
        // The cursor still stands on the last row.
        eof_ = false;
        if (UniDirectional)
            back_ = Back::FromEof;
        return true;
    }
    if (UniDirectional) {
        if (back_ != Back::None || !spareIsPrevious_)
            return false;
        rows_[0].swap(spare_);
        --position_;
        back_ = Back::FromRow;
        return true;
    }
    if (current_ == 0)
        return false;
    --current_;
    return true;
}

bool Query::Eof() const
{
    return eof_;
}

bool Query::IsEmpty() const
{
    return rowCount() == 0;
}

std::size_t Query::RecNo() const
{
    if (UniDirectional)
        return position_;
    return kept_.size() == 0 ? 0 : current_ + 1;
}

Field& Query::Fields(std::size_t index)
{
    if (index >= fields_.size())
        throw Error("List index out of bounds (" + std::to_string(index) + ")");
    return fields_[index];
}

Field* Query::FindField(std::string_view name)
{
    for (auto& f : fields_)
        if (equalsNoCase(f.FieldName(), name))
            return &f;
    return nullptr;
}

Field& Query::FieldByName(std::string_view name)
{
    if (Field* f = FindField(name))
        return *f;
    throw Error("Field '" + std::string(name) + "' not found");
}

const Variant& Query::value(std::size_t index) const
{
    if (!active_)
        return nullValue();
    if (!rows_.empty())
        return index < rows_[0].size() ? rows_[0][index] : nullValue();
    if (current_ >= kept_.size() || index >= kept_.width())
        return nullValue();
    return kept_.row(current_)[index];
}

} // namespace r206::db

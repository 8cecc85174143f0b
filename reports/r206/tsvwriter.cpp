/*
 * Writes a query's rows as tab-separated text, either to a given stream or to a file that takes
 * its final name only on commit. For a file, the text passes through a stream buffer into an
 * AtomicFile, so the same row loop serves both.
 */
#include "reports/r206/tsvwriter.h"

#include "common/atomicfile.h"
#include "common/errors.h"
#include "dbapi/script.h"

#include <ostream>
#include <streambuf>
#include <string_view>

namespace r206::reports {

std::size_t writeTsv(db::Query& query, std::ostream& out)
{
    std::string line;
    for (std::size_t i = 0; i < query.FieldCount(); ++i) {
        if (i)
            line += '\t';
        line += query.Fields(i).FieldName();
    }
    // Written before the rows, so an empty data set still gives a header line and a count of 0.
    out << line << '\n';
    std::size_t rows = 0;
    // Rewinds first, so an earlier pass over the query does not matter; the query is left at its
    // end.
    for (query.First(); !query.Eof(); query.Next()) {
        line.clear();
        for (std::size_t i = 0; i < query.FieldCount(); ++i) {
            if (i)
                line += '\t';
            line += dbapi::consoleText(query.value(i));
        }
        out << line << '\n';
        ++rows;
    }
    return rows;
}

namespace {

/// A stream buffer that hands its bytes to an AtomicFile in large blocks.
class AtomicFileBuffer final : public std::streambuf {
public:
    explicit AtomicFileBuffer(AtomicFile& file) : file_(file) { setp(buffer_, buffer_ + sizeof buffer_); }

protected:
    int_type overflow(int_type c) override
    {
        drain();
        // The buffer was just emptied, so this sputc has room and cannot call overflow again.
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            sputc(traits_type::to_char_type(c));
        return traits_type::not_eof(c);
    }
    int sync() override
    {
        drain();
        return 0;
    }

private:
    void drain()
    {
        file_.write(std::string_view(pbase(), static_cast<std::size_t>(pptr() - pbase())));
        setp(buffer_, buffer_ + sizeof buffer_);
    }

    AtomicFile& file_;
    char buffer_[1 << 16];
};

} // namespace

std::size_t writeTsvFile(db::Query& query, const std::string& path)
{
    AtomicFile file(path);
    AtomicFileBuffer buffer(file);
    std::ostream out(&buffer);
    out.exceptions(std::ios::badbit); // a failed write rethrows the file's own error
    const std::size_t rows = writeTsv(query, out);
    // Up to 65,536 bytes may still wait in the buffer; a commit before this would leave them out.
    out.flush();
    file.commit();
    return rows;
}

} // namespace r206::reports

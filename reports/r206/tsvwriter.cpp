#include "reports/r206/tsvwriter.h"

#include "common/errors.h"
#include "dbapi/script.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace r206::reports {

std::size_t writeTsv(db::Query& query, std::ostream& out)
{
    std::string line;
    for (std::size_t i = 0; i < query.FieldCount(); ++i) {
        if (i)
            line += '\t';
        line += query.Fields(i).FieldName();
    }
    out << line << '\n';
    std::size_t rows = 0;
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

std::size_t writeTsvFile(db::Query& query, const std::string& path)
{
    namespace fs = std::filesystem;
    const fs::path target(path);
    fs::path temp = target;
    temp += ".tmp-" + std::to_string(::getpid());
    std::size_t rows = 0;
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            throw Error("Cannot write " + path + ": the folder does not exist or is not writable");
        try {
            rows = writeTsv(query, out);
        } catch (...) {
            out.close();
            std::error_code ignored;
            fs::remove(temp, ignored);
            throw;
        }
        out.flush();
        if (!out) {
            out.close();
            std::error_code ignored;
            fs::remove(temp, ignored);
            throw Error("Cannot write " + path + ": writing failed (disk full?)");
        }
    }
    std::error_code ec;
    fs::rename(temp, target, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        throw Error("Cannot write " + path + ": " + ec.message());
    }
    return rows;
}

} // namespace r206::reports

#include "database.h"

#include "common/errors.h"
#include "dbaccess/query.h"
#include "dbaccess/textutil.h"

#include <algorithm>
#include <map>

namespace r206::db {

namespace {

std::vector<Database*>& aliases()
{
    static std::vector<Database*> all;
    return all;
}

std::map<std::string, ConnectFunction>& drivers()
{
    static std::map<std::string, ConnectFunction> all;
    return all;
}

} // namespace

void registerDriver(const std::string& name, ConnectFunction connect)
{
    if (connect)
        drivers()[upperAscii(name)] = std::move(connect);
    else
        drivers().erase(upperAscii(name));
}

bool hasDriver(const std::string& name)
{
    return drivers().count(upperAscii(name)) != 0;
}

std::unique_ptr<Connection> connectDriver(const std::string& name, const ParamList& params)
{
    const auto it = drivers().find(upperAscii(name));
    if (it == drivers().end())
        throw Error("Driver not found: " + name);
    return it->second(params);
}

Database* findDatabase(std::string_view alias)
{
    for (Database* db : aliases())
        if (equalsNoCase(db->databaseName(), alias))
            return db;
    return nullptr;
}

Database::Database()
{
    aliases().push_back(this);
}

Database::~Database()
{
    close();
    auto& all = aliases();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void Database::setDatabaseName(std::string name)
{
    if (equalsNoCase(name, name_))
        return;
    if (!name.empty() && findDatabase(name))
        throw Error("Duplicate database name '" + name + "'");
    if (connected())
        throw Error("Cannot perform this operation on an open database");
    name_ = std::move(name);
}

void Database::setParams(ParamList params)
{
    if (connected())
        throw Error("Cannot perform this operation on an open database");
    params_ = std::move(params);
}

void Database::setParamsText(const std::string& text)
{
    ParamList list;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty()) {
            const auto eq = line.find('=');
            if (eq == std::string::npos)
                list.emplace_back(line, "");
            else
                list.emplace_back(line.substr(0, eq), line.substr(eq + 1));
        }
        start = end + 1;
    }
    setParams(std::move(list));
}

std::optional<std::string> Database::param(std::string_view name) const
{
    for (const auto& [key, value] : params_)
        if (equalsNoCase(key, name))
            return value;
    return std::nullopt;
}

Connection* Database::handle() const
{
    return attached_ ? attached_ : own_.get();
}

void Database::setHandle(Connection* handle)
{
    if (handle == attached_)
        return;
    closeDataSets();
    own_.reset();
    attached_ = handle;
}

Connection& Database::connection()
{
    if (Connection* c = handle())
        return *c;
    if (beforeConnect)
        beforeConnect(*this);
    own_ = connectDriver(driverName, params_);
    if (afterConnect)
        afterConnect(*this); // a failure here leaves the connection open, as it was made
    return *own_;
}

void Database::closeDataSets()
{
    // Closing a query removes it from the list; walk a copy.
    const auto sets = dataSets_;
    for (Query* q : sets)
        q->Close();
}

void Database::close()
{
    closeDataSets();
    own_.reset();
    attached_ = nullptr;
}

void Database::addDataSet(Query* query)
{
    if (std::find(dataSets_.begin(), dataSets_.end(), query) == dataSets_.end())
        dataSets_.push_back(query);
}

void Database::removeDataSet(Query* query)
{
    dataSets_.erase(std::remove(dataSets_.begin(), dataSets_.end(), query), dataSets_.end());
}

} // namespace r206::db

// Oracle's SET ROLE statement as the driver reads it (no server needed).

#include "pgdb/session.h"

#include "common/oraerrors.h"

#include <cctype>

namespace r206::pgdb {

namespace {

std::string upperText(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return out;
}

/// The words of a short statement: names, quoted names (kept with their quotes) and symbols.
class Words {
public:
    explicit Words(std::string_view sql) : sql_(sql) {}

    /// The next word, "" at the end.
    std::string next()
    {
        while (at_ < sql_.size() && std::isspace(static_cast<unsigned char>(sql_[at_])))
            ++at_;
        if (at_ >= sql_.size())
            return {};
        const std::size_t start = at_;
        if (sql_[at_] == '"') {
            ++at_;
            while (at_ < sql_.size()) {
                if (sql_[at_] == '"' && (at_ + 1 >= sql_.size() || sql_[at_ + 1] != '"'))
                    break;
                at_ += sql_[at_] == '"' ? 2 : 1;
            }
            if (at_ < sql_.size())
                ++at_;
            return std::string(sql_.substr(start, at_ - start));
        }
        if (sql_[at_] == ';' || sql_[at_] == ',') {
            ++at_;
            return std::string(sql_.substr(start, 1));
        }
        while (at_ < sql_.size() && !std::isspace(static_cast<unsigned char>(sql_[at_])) && sql_[at_] != ';'
               && sql_[at_] != ',' && sql_[at_] != '"')
            ++at_;
        return std::string(sql_.substr(start, at_ - start));
    }

private:
    std::string_view sql_;
    std::size_t at_ = 0;
};

/// A name as Oracle reads it: a quoted one as written, any other in capitals.
std::string nameOf(const std::string& word)
{
    if (word.size() >= 2 && word.front() == '"') {
        std::string out;
        for (std::size_t i = 1; i + 1 < word.size(); ++i) {
            out += word[i];
            if (word[i] == '"')
                ++i;
        }
        return out;
    }
    return upperText(word);
}

} // namespace

std::optional<SetRoleStatement> parseSetRole(std::string_view sql)
{
    Words words(sql);
    if (upperText(words.next()) != "SET" || upperText(words.next()) != "ROLE")
        return std::nullopt;
    SetRoleStatement st;
    const std::string role = words.next();
    if (role.empty() || role == ";")
        ora::raise<1937>();
    std::string after = words.next();
    if (upperText(role) == "NONE" && (after.empty() || after == ";")) {
        st.none = true;
        return st;
    }
    st.role = nameOf(role);
    if (upperText(after) == "IDENTIFIED") {
        if (upperText(words.next()) != "BY")
            ora::raise<988>("");
        const std::string password = words.next();
        if (password.empty() || password == ";" || password == ",")
            ora::raise<988>("");
        st.password = password.front() == '"' ? nameOf(password) : password;
        after = words.next();
    }
    if (after == ";")
        after = words.next();
    if (!after.empty())
        return std::nullopt; // several roles, ALL, …: the server's own SET ROLE answers
    return st;
}

} // namespace r206::pgdb

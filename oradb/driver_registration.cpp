#include "common/errors.h"
#include "common/oraerrors.h"
#include "oradb/engine.h"

#include <cctype>

namespace r206::oradb {

void registerOracleDriver()
{
    db::registerDriver("ORACLE", [](const db::ParamList& params) -> std::unique_ptr<db::Connection> {
        std::string server, user;
        for (const auto& [name, value] : params) {
            std::string key = name;
            for (auto& c : key)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (key == "SERVER NAME")
                server = value;
            else if (key == "USER NAME")
                user = value;
        }
        if (server.rfind("sqlite:", 0) == 0)
            server.erase(0, 7);
        if (server.empty())
            ora::raise<12154>();
        EngineOptions options;
        if (!user.empty())
            options.user = user;
        return openEngine(server, options);
    });
}

} // namespace r206::oradb

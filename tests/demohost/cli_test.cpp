// The demo-db command line and the traceability code.

#include "common/errors.h"
#include "demohost/demodb_cli.h"
#include "demohost/routines.h"
#include "demohost/samples.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace r206::demohost {
namespace {

// Passed to the parser in place of the clock, so the default date is the same on each run. Its
// time of day is not midnight, which lets a test see that the time is dropped.
const DateTime kNow = *DateTime::fromParts({2025, 3, 5, 14, 30, 0, 0});

TEST(DemoDbArguments, ReadsEveryOption)
{
    // Values are given both as a separate argument and after an equals sign; both forms must work.
    const auto r = parseDemoDbArguments({"demo.db", "--scale", "1000000", "--seed=42", "--today", "31/12/2024",
                                         "--empty", "--force", "--role-password", "s3cret"},
                                        nullptr, kNow);
    EXPECT_EQ(r.path, "demo.db");
    EXPECT_EQ(r.options.scale, 1000000);
    EXPECT_EQ(r.options.seed, 42u);
    EXPECT_EQ(r.options.today, *DateTime::fromDate(2024, 12, 31));
    EXPECT_TRUE(r.options.empty);
    EXPECT_TRUE(r.options.force);
    EXPECT_EQ(r.options.rolePassword, "s3cret");
    // The flag tells whether the built-in password was used, so any password given by the caller
    // clears it.
    EXPECT_FALSE(r.defaultPassword);
}

TEST(DemoDbArguments, Defaults)
{
    const auto r = parseDemoDbArguments({"demo.db"}, nullptr, kNow);
    EXPECT_EQ(r.options.scale, 0);
    EXPECT_EQ(r.options.seed, 1u);
    EXPECT_EQ(r.options.today, *DateTime::fromDate(2025, 3, 5)); // the date, without the time
    EXPECT_FALSE(r.options.empty);
    EXPECT_FALSE(r.options.force);
    EXPECT_EQ(r.options.rolePassword, kDefaultRolePassword);
    EXPECT_TRUE(r.defaultPassword);
}

TEST(DemoDbArguments, ReferenceDateWithinTheRangeOfTheEngineDates)
{
    // The cases sit in pairs on both sides of each limit: 31/12/1901 is refused and 01/01/1902
    // accepted, 31/12/9997 accepted and 01/01/9998 refused.
    const struct {
        const char* text;
        bool accepted;
        const char* iso;
    } cases[] = {
        {"01/01/0001", false, ""},
        {"31/12/1901", false, ""},
        {"01/01/1902", true, "1902-01-01 00:00:00"},
        {"31/12/9997", true, "9997-12-31 00:00:00"},
        {"01/01/9998", false, ""},
        {"31/12/9999", false, ""},
    };
    for (const auto& c : cases) {
        // A refusal arrives as an Error, so each branch checks that it was the expected one; a
        // date wrongly accepted fails at the first check in the try block.
        try {
            const auto r = parseDemoDbArguments({"d.db", "--today", c.text}, nullptr, kNow);
            EXPECT_TRUE(c.accepted) << c.text;
            EXPECT_EQ(isoText(r.options.today), c.iso) << c.text;
        } catch (const Error& e) {
            EXPECT_FALSE(c.accepted) << c.text;
            EXPECT_NE(std::string(e.what()).find("entre 01/01/1902 e 31/12/9997"), std::string::npos) << e.what();
        }
    }
}

TEST(DemoDbArguments, PasswordFromTheEnvironmentUnlessGiven)
{
    EXPECT_EQ(parseDemoDbArguments({"d.db"}, "from-env", kNow).options.rolePassword, "from-env");
    EXPECT_FALSE(parseDemoDbArguments({"d.db"}, "from-env", kNow).defaultPassword);
    // The option wins over the environment.
    EXPECT_EQ(parseDemoDbArguments({"d.db", "--role-password=opt"}, "from-env", kNow).options.rolePassword, "opt");
    // An empty variable counts as unset and leaves the default password, whereas an empty
    // --role-password is an error.
    EXPECT_TRUE(parseDemoDbArguments({"d.db"}, "", kNow).defaultPassword);
}

TEST(DemoDbArguments, RejectsBadCommandLines)
{
    // Among the less obvious cases, 31/02/2025 has the right form but is no real date, 5/3/2025
    // lacks the leading zeros, and --empty is a switch that takes no value.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--force"},
        {"a.db", "b.db"},
        {"a.db", "--scale"},
        {"a.db", "--scale", "-5"},
        {"a.db", "--scale", "12x"},
        {"a.db", "--scale", "100000001"},
        {"a.db", "--seed", ""},
        {"a.db", "--today", "2025-03-05"},
        {"a.db", "--today", "31/02/2025"},
        {"a.db", "--today", "5/3/2025"},
        {"a.db", "--empty=yes"},
        {"a.db", "--role-password", ""},
        {"a.db", "--verbose"},
    };
    for (const auto& args : cases) {
        // Joined only to show in a failure message which command line was accepted.
        std::string line;
        for (const auto& a : args)
            line += a + " ";
        EXPECT_THROW(parseDemoDbArguments(args, nullptr, kNow), Error) << line;
    }
}

// The plug-in enables the role with SET ROLE … IDENTIFIED BY "PASSWORD" and reads the
// password from its settings file's role_password= line, which drops blanks at both ends:
// a password it could not use is refused here, from either source, with the reason.
TEST(DemoDbArguments, RolePasswordThePlugInCannotUseIsRefused)
{
    // When two rules are broken, the expected reason fixes which is reported: "senha\r" ends in a
    // carriage return and must be refused for the line break, not as a blank at the end.
    const struct {
        std::string password;
        const char* reason; // "" when accepted
    } cases[] = {
        {"senha-ção-€", ""},
        {"a b", ""}, // a blank inside is kept by the settings file
        {"x", ""},
        {";#=[]'", ""},
        {"a\"b", "aspas duplas"},
        {"\"", "aspas duplas"},
        {" senha", "começar nem terminar com espaço"},
        {"senha ", "começar nem terminar com espaço"},
        {"\tsenha", "começar nem terminar com espaço"},
        {"senha\t", "começar nem terminar com espaço"},
        {" ", "começar nem terminar com espaço"},
        {"se\nnha", "quebra de linha"},
        {"senha\r", "quebra de linha"},
    };
    for (const auto& c : cases) {
        // Each password is tried from both sources, because the message must begin with the name
        // of the one the user has to correct.
        for (const bool fromEnvironment : {false, true}) {
            const std::vector<std::string> args = fromEnvironment
                                                      ? std::vector<std::string>{"d.db"}
                                                      : std::vector<std::string>{"d.db", "--role-password", c.password};
            try {
                const auto r = parseDemoDbArguments(args, fromEnvironment ? c.password.c_str() : nullptr, kNow);
                // Reaching this line means the password was accepted, which is right only for an
                // empty reason.
                EXPECT_STREQ(c.reason, "") << "[" << c.password << "] accepted";
                EXPECT_EQ(r.options.rolePassword, c.password);
            } catch (const Error& e) {
                const std::string message = e.what();
                EXPECT_STRNE(c.reason, "") << message;
                EXPECT_NE(message.find(c.reason), std::string::npos) << message;
                EXPECT_EQ(message.rfind(fromEnvironment ? "R206_ROLE_PASSWORD: " : "--role-password: ", 0), 0u)
                    << message;
            }
        }
    }
}

TEST(DemoDbProgram, RefusedRolePasswordCreatesNothing)
{
    // The process number keeps parallel runs apart, and a folder of its own makes any stray file
    // visible.
    const auto dir = std::filesystem::temp_directory_path() / ("r206_demodb_cli_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string db = (dir / "d.db").string();
    const struct {
        std::string command;
        std::string message;
    } cases[] = {
        {std::string(R206_CLI_PATH) + " demo-db '" + db + "' --role-password ' segredo'",
         "r206 demo-db: --role-password: a senha do papel NORDA_USER não pode começar nem terminar com espaço ou "
         "tabulação: o arquivo de configuração (role_password=) os descarta\n"},
        {"R206_ROLE_PASSWORD='seg\"redo' " + std::string(R206_CLI_PATH) + " demo-db '" + db + "'",
         "r206 demo-db: R206_ROLE_PASSWORD: a senha do papel NORDA_USER não pode conter aspas duplas (\"): o "
         "comando SET ROLE a traz entre aspas duplas\n"},
    };
    for (const auto& c : cases) {
        // Standard error joins the output and the shell adds the exit status as a last line, so
        // one comparison covers both message and status. The status from pclose would be that of
        // echo.
        const std::string command = c.command + " 2>&1; echo \"status $?\"";
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string printed;
        char buffer[512];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            printed.append(buffer, n);
        ::pclose(pipe);
        EXPECT_EQ(printed, c.message + "status 2\n");
        EXPECT_FALSE(std::filesystem::exists(db));
        // Stricter than the check on the database alone: a temporary or partly written file would
        // also fail.
        EXPECT_TRUE(std::filesystem::is_empty(dir));
    }
    std::filesystem::remove_all(dir);
}

TEST(DemoDbArguments, ErrorsNeverShowThePassword)
{
    try {
        // The unknown option comes after the password, so the error is raised with the password
        // already on the command line.
        parseDemoDbArguments({"a.db", "--role-password", "hunter2", "--bogus"}, nullptr, kNow);
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()).find("hunter2"), std::string::npos);
    }
}

TEST(DemoDbArguments, HelpNamesEveryOption)
{
    // The usage text must also give the environment variable and the default password.
    for (const char* option : {"--scale", "--seed", "--today", "--empty", "--force", "--role-password",
                               "R206_ROLE_PASSWORD", kDefaultRolePassword})
        EXPECT_NE(demoDbUsage().find(option), std::string::npos) << option;
}

TEST(TraceabilityCode, Format)
{
    // 5 March 2025 is day 31 + 28 + 5 = 64 of its year, hence 25064: two digits of the year and
    // three of the day.
    const Variant date(*DateTime::fromDate(2025, 3, 5));
    struct Case {
        Variant company, sif, date;
        std::optional<std::string> expected;
    };
    // Company and sif are padded with zeros to two and four digits but never cut, as 1234.123456
    // shows. A null in either counts as zero, while a null date gives no code at all. A number is
    // also taken as a date: 0.0 is 30/12/1899, day 364, hence 99364.
    const std::vector<Case> cases = {
        {1, 4010, date, "01.4010.25064"},
        {12, 123, date, "12.0123.25064"},
        {1, Variant(), date, "01.0000.25064"},
        {Variant(), 5101, date, "00.5101.25064"},
        {1, 4010, Variant(*DateTime::fromParts({2024, 12, 31, 23, 59, 0, 0})),
         "01.4010.24366"}, // leap year, time ignored
        {1, 4010, Variant(*DateTime::fromDate(2000, 1, 1)), "01.4010.00001"},
        {1, 4010, Variant(0.0), "01.4010.99364"}, // the zero date 30/12/1899
        {1, 4010, Variant(), std::nullopt},
        {1234, 123456, Variant(*DateTime::fromDate(2025, 1, 1)), "1234.123456.25001"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatTraceabilityCode(c.company, c.sif, c.date), c.expected) << c.company.toString();
}

TEST(OraCode, FirstCodeInTheText)
{
    EXPECT_EQ(oraCodeOf("ORA-00001: unique constraint (X) violated"), "ORA-00001");
    // The first code in the text is returned, even when a later line has another.
    EXPECT_EQ(oraCodeOf("Error: ORA-06512 at line 1\nORA-20100: CTB_ONLINE"), "ORA-06512");
    // A code needs five digits: ORA-123 and ORA-0194 are passed over and the search goes on to
    // ORA-01400.
    EXPECT_EQ(oraCodeOf("ORA-123: short ORA-0194 ORA-01400"), "ORA-01400");
    // The prefix must be in capitals; without a match the result is an empty string.
    EXPECT_EQ(oraCodeOf("ora-00001 lower case"), "");
    EXPECT_EQ(oraCodeOf(""), "");
}

} // namespace
} // namespace r206::demohost

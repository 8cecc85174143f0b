#pragma once
// Runs the r206 console program and captures what it prints.

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace r206::testing {

struct CliResult {
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string shellQuote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

/// A path in the temporary folder that no other test process uses.
inline std::string tempPath(const std::string& name)
{
    return (std::filesystem::temp_directory_path() / ("r206_" + std::to_string(getpid()) + "_" + name)).string();
}

/// Runs `r206 ARGS` with `input` on standard input.
inline CliResult runCli(const std::string& args, const std::string& input = {})
{
    const std::string in = tempPath("cli_in.txt");
    const std::string err = tempPath("cli_err.txt");
    std::ofstream(in) << input;
    const std::string command = std::string(R206_CLI) + " " + args + " <" + shellQuote(in) + " 2>" + shellQuote(err);
    CliResult r;
    FILE* pipe = popen(command.c_str(), "r");
    std::array<char, 4096> buffer{};
    std::size_t n = 0;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        r.out.append(buffer.data(), n);
    const int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ostringstream e;
    e << std::ifstream(err).rdbuf();
    r.err = e.str();
    std::filesystem::remove(in);
    std::filesystem::remove(err);
    return r;
}

} // namespace r206::testing

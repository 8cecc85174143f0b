#pragma once
// Whether the outputs a command is asked to write can be written without harm: none of them
// may be a file the command reads (its database, with the database's journal, write-ahead
// log and shared-memory files, or the archive it shows), two of them may not name one file
// (also standard output as "-" and as /dev/stdout), and none may lie inside an output
// folder that the run puts in place as a whole (it would vanish with the old folder).
//
//   const std::string refused = refusedOutputs({{"o próprio banco de dados", db, true}},
//                                              {{"--pdf", pdf}, {"--png", pngDir, true}});
//   if (!refused.empty()) … // a message for the user, in the system's words

#include <string>
#include <vector>

namespace r206 {

struct CommandInput {
    std::string what;      ///< how the message names it: "o próprio banco de dados"
    std::string path;      ///< "" when not given
    bool database = false; ///< a database: also its "-journal", "-wal" and "-shm" files
};

struct CommandOutput {
    std::string option;  ///< "--pdf"
    std::string path;    ///< "" when not given
    bool folder = false; ///< replaced as a whole at the end of the run
};

/// Why the outputs cannot be written as given, "" when they can. The first conflict found,
/// as a sentence without the command's name.
std::string refusedOutputs(const std::vector<CommandInput>& inputs, const std::vector<CommandOutput>& outputs);

} // namespace r206

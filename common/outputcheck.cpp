/*
 * Tests a command's output paths against its inputs and against each other, and returns a message
 * for the first clash. Each output goes through the inputs first and then through the other
 * outputs, so the order of both lists decides which clash is named. Equal files are left to
 * sameFile, while nesting is judged on resolved path text. Nothing is written here.
 */
#include "common/outputcheck.h"

#include "common/atomicfile.h"

#include <filesystem>
#include <system_error>

namespace r206 {

namespace {

/// The absolute path with links, "." and ".." resolved as far as it exists.
std::filesystem::path resolved(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    // Links must be followed before the text comparison in inside, or a linked path would look
    // unrelated. On an error the plain absolute path serves.
    fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
    return ec ? fs::absolute(path, ec).lexically_normal() : p;
}

/// True when `path` names something inside the folder `folder` (at any depth).
bool inside(const std::string& path, const std::string& folder)
{
    const std::string f = resolved(folder).string();
    const std::string p = resolved(path).string();
    // The character after the prefix must be a separator: for folder /tmp/out, /tmp/out/a.png is
    // inside but /tmp/output.pdf is not.
    return !f.empty() && p.size() > f.size() + 1 && p.compare(0, f.size(), f) == 0
           && (f.back() == '/' || p[f.size()] == '/');
}

} // namespace

std::string refusedOutputs(const std::vector<CommandInput>& inputs, const std::vector<CommandOutput>& outputs)
{
    static const char* const kDatabaseFiles[][2] = {{"-journal", "o diário (-journal)"},
                                                    {"-wal", "o registro de escrita antecipada (-wal)"},
                                                    {"-shm", "a memória compartilhada (-shm)"}};
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const CommandOutput& out = outputs[i];
        if (out.path.empty())
            continue;
        for (const CommandInput& in : inputs) {
            if (in.path.empty())
                continue;
            if (sameFile(out.path, in.path))
                return out.option + " " + out.path + " é " + in.what + "; escolha outro arquivo";
            if (in.database)
                for (const auto& [suffix, name] : kDatabaseFiles)
                    if (sameFile(out.path, in.path + suffix))
                        return out.option + " " + out.path + " é " + name + " do banco de dados " + in.path
                               + "; escolha outro arquivo";
            if (out.folder && inside(in.path, out.path))
                return out.option + " " + out.path + " contém " + in.path
                       + ", que seria apagado com a pasta; escolha outra pasta";
        }
        // Equality is symmetric, so j > i tests each pair once; nesting is not, so it is tried
        // with either output as the folder.
        for (std::size_t j = 0; j < outputs.size(); ++j) {
            const CommandOutput& other = outputs[j];
            if (j == i || other.path.empty())
                continue;
            if (j > i && sameFile(out.path, other.path))
                return out.option + " e " + other.option + " indicam o mesmo arquivo " + out.path
                       + "; dê a cada saída o seu";
            if (out.folder && inside(other.path, out.path))
                return other.option + " " + other.path + " fica dentro da pasta de " + out.option + " " + out.path
                       + ", que a execução substitui por inteiro; escolha um arquivo fora dela";
        }
    }
    return "";
}

} // namespace r206

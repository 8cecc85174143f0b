// The web-service runtime. Figures are ratios against a baseline measured in the same run,
// all in CPU time (the machine may be shared):
//
//   BM_LoadBaseline      dlopen + dlsym of a library that does nothing at load (dlopen's own
//                        cost), in a fresh child process per iteration;
//   BM_LoadQtLibraries   dlopen of the Qt libraries the library links (Widgets, Gui, Core,
//                        PrintSupport and theirs) and nothing else, in a C host: what any
//                        first Qt-based library of the process pays, before any of its own work;
//   BM_LoadLibrary       dlopen of libr206.so until its first export is callable (the load
//                        step: contract registration, component pack, module-level instances),
//                        in a C host, fresh child process per iteration; `ratio` = its time /
//                        the baseline's, `ms` = its time, `goal_ms` = the goal (20 ms, whole
//                        catalogue registered), `own_ms` = its time less Qt's libraries' own;
//   BM_LoadLibraryInQtHost
//                        the same in a host that is a Qt program (r206-host, or the ERP
//                        rebuilt on Qt): Qt's libraries are in the process before the library
//                        is loaded, as they are when such a host starts;
//   BM_LoadFirstWindow   load, DBSync on a demo database and the first export without blocking
//                        (the report window shown: the QApplication, the hidden application
//                        window and the report window's first queries included), by the
//                        first_window host; `ratio` against the load baseline;
//   BM_RegisterUnits     the ten units' registration alone; `calls` = registration calls made;
//   BM_WriteBaseline     pugixml writing the same 1 000-vehicle document node by node (what
//                        the serialiser produces, with no contract or registry in the way);
//   BM_WriteObjectArray  the serialiser writing a contract holding an array of 1 000 vehicle
//                        objects (each with a driver); `ratio` = its time / the baseline's,
//                        `ms` = its time;
//   BM_ReadObjectArray   the reader turning that document into a new tree; `ratio` against
//                        the writer's baseline.
//
// R206_BENCH_LIBRARY names another libr206.so to load (another build, for a before/after).

#include "testunit.h"

#include "contracts/runtime/soap.h"
#include "contracts/units.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <sstream>
#include <vector>

#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace r206;

/// CPU seconds of the calling thread (or process): the figures stay comparable while other
/// work shares the machine.
double cpuSeconds(clockid_t clock = CLOCK_THREAD_CPUTIME_ID)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}
using namespace r206::contracts::TestUnit;

const char* libraryUnderTest()
{
    const char* named = std::getenv("R206_BENCH_LIBRARY");
    return named && *named ? named : R206_BENCH_LIBRARY;
}

/// Seconds from dlopen to the export found, measured in a child process (a library loads
/// once per process). `preload`, when given, is loaded before the clock starts; `symbol`
/// null measures the dlopen alone.
double loadInChild(const char* library, const char* preload, const char* symbol = "DBSync")
{
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe");
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        double seconds = -1;
        if (!preload || dlopen(preload, RTLD_NOW | RTLD_GLOBAL)) {
            const double start = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
            void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
            const bool found = handle && (!symbol || dlsym(handle, symbol));
            seconds = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - start;
            if (!found)
                seconds = -1;
        }
        (void)!write(fds[1], &seconds, sizeof seconds);
        _exit(0); // no unload: only the load is measured
    }
    close(fds[1]);
    double seconds = -1;
    const bool got = read(fds[0], &seconds, sizeof seconds) == static_cast<ssize_t>(sizeof seconds);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!got || seconds < 0)
        throw std::runtime_error(std::string("cannot load ") + library);
    return seconds;
}

double& loadBaseline()
{
    static double seconds = 0;
    return seconds;
}

double& qtLoad()
{
    static double seconds = 0;
    return seconds;
}

double& writeBaseline()
{
    static double seconds = 0;
    return seconds;
}

constexpr double kLoadGoalMs = 20;

void report(benchmark::State& state, double total, std::int64_t n, double* keep, bool withGoal)
{
    const double mean = total / static_cast<double>(n);
    if (keep)
        *keep = mean;
    else if (loadBaseline() > 0)
        state.counters["ratio"] = mean / loadBaseline();
    state.counters["ms"] = mean * 1000;
    if (withGoal)
        state.counters["goal_ms"] = kLoadGoalMs;
}

void measureLoad(benchmark::State& state, const char* library, const char* preload, double* keep,
                 const char* symbol = "DBSync")
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    double total = 0;
    std::int64_t n = 0;
    for (auto _ : state) {
        const double s = loadInChild(library, preload, symbol);
        state.SetIterationTime(s);
        total += s;
        ++n;
    }
    report(state, total, n, keep, !keep);
}

void BM_LoadBaseline(benchmark::State& state)
{
    measureLoad(state, R206_BENCH_BASELINE_LIBRARY, nullptr, &loadBaseline());
}
void BM_LoadQtLibraries(benchmark::State& state)
{
    measureLoad(state, "libQt6PrintSupport.so.6", nullptr, &qtLoad(), nullptr);
}
void BM_LoadLibrary(benchmark::State& state)
{
    measureLoad(state, libraryUnderTest(), nullptr, nullptr);
    if (qtLoad() > 0)
        state.counters["own_ms"] = state.counters["ms"] - qtLoad() * 1000;
}
void BM_LoadLibraryInQtHost(benchmark::State& state)
{
    measureLoad(state, libraryUnderTest(), "libQt6Widgets.so.6", nullptr);
}

#ifdef R206_BENCH_FIRST_WINDOW
/// Runs a program to its end and returns what it wrote on standard output.
std::string run(const std::vector<std::string>& args)
{
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe");
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], STDOUT_FILENO);
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    std::string out;
    char buffer[256];
    for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<std::size_t>(got));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(args[0] + " failed");
    return out;
}

/// The demo database of the first-window runs, made once per run in a scratch folder.
const std::string& demoDatabase()
{
    static const std::string path = [] {
        char folder[] = "/tmp/r206-bench-XXXXXX";
        if (!mkdtemp(folder))
            throw std::runtime_error("no scratch folder");
        const std::string db = std::string(folder) + "/demo.db";
        run({R206_BENCH_CLI, "demo-db", db});
        return db;
    }();
    return path;
}

void BM_LoadFirstWindow(benchmark::State& state)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::string db = demoDatabase();
    double total = 0;
    std::int64_t n = 0;
    for (auto _ : state) {
        const double s = std::stod(run({R206_BENCH_FIRST_WINDOW, libraryUnderTest(), db})) / 1000;
        state.SetIterationTime(s);
        total += s;
        ++n;
    }
    report(state, total, n, nullptr, false);
}
#endif

void BM_RegisterUnits(benchmark::State& state)
{
    std::size_t calls = 0;
    for (auto _ : state) {
        ws::resetRegistriesForTesting();
        for (const auto& unit : contracts::units()) {
            ws::UnitScope scope(unit.name);
            unit.registerUnit();
        }
        calls = ws::registrationLog().size();
    }
    state.counters["calls"] = static_cast<double>(calls);
}

std::unique_ptr<Frota> fleet(int vehicles)
{
    auto f = std::make_unique<Frota>();
    f->setNome("Frota");
    ArrayOfVeiculo vs;
    for (int i = 0; i < vehicles; ++i) {
        auto* v = new Veiculo2;
        v->setPlaca("ABC" + std::to_string(1000 + i));
        v->setEixos(i % 9);
        v->setTipo(TipoVeiculo::Carreta);
        auto* m = new Motorista;
        m->setNome("Motorista " + std::to_string(i));
        m->setCPF(10000000000 + i);
        v->setMotoristas(ArrayOfMotorista{m});
        vs.append(v);
    }
    f->setVeiculos(vs);
    return f;
}

void registerTestUnit()
{
    ws::resetRegistriesForTesting();
    register_TestUnit();
}

void BM_WriteBaseline(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::string ns = kNs;
    double total = 0;
    std::int64_t iterations = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const double start = cpuSeconds();
        pugi::xml_document doc;
        auto root = doc.append_child("Frota");
        root.append_attribute("xmlns").set_value(ns.c_str());
        root.append_child("Nome").text().set("Frota");
        auto list = root.append_child("Veiculos");
        for (int i = 0; i < n; ++i) {
            auto v = list.append_child("Veiculo");
            v.append_child("Placa").text().set(("ABC" + std::to_string(1000 + i)).c_str());
            v.append_child("Eixos").text().set(std::to_string(i % 9).c_str());
            v.append_child("Tipo").text().set("Carreta");
            auto m = v.append_child("Motoristas").append_child("Motorista");
            m.append_child("Nome").text().set(("Motorista " + std::to_string(i)).c_str());
            m.append_child("CPF").text().set(std::to_string(10000000000 + i).c_str());
        }
        std::ostringstream out;
        doc.save(out, "", pugi::format_raw);
        bytes = out.str().size();
        const double s = cpuSeconds() - start;
        state.SetIterationTime(s);
        total += s;
        ++iterations;
    }
    writeBaseline() = total / static_cast<double>(iterations);
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_WriteObjectArray(benchmark::State& state)
{
    registerTestUnit();
    const auto f = fleet(static_cast<int>(state.range(0)));
    double total = 0;
    std::int64_t iterations = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const double start = cpuSeconds();
        const std::string xml = ws::WriteObject(*f, ws::typeInfoOf<Frota>(), "Frota", kNs);
        const double s = cpuSeconds() - start;
        bytes = xml.size();
        state.SetIterationTime(s);
        total += s;
        ++iterations;
    }
    const double mean = total / static_cast<double>(iterations);
    if (writeBaseline() > 0)
        state.counters["ratio"] = mean / writeBaseline();
    state.counters["ms"] = mean * 1000;
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_ReadObjectArray(benchmark::State& state)
{
    registerTestUnit();
    const std::string xml = ws::WriteObject(*fleet(static_cast<int>(state.range(0))), ws::typeInfoOf<Frota>(), "Frota",
                                            kNs);
    double total = 0;
    std::int64_t iterations = 0;
    for (auto _ : state) {
        const double start = cpuSeconds();
        auto tree = ws::ReadObject(ws::typeInfoOf<Frota>(), xml);
        benchmark::DoNotOptimize(tree.get());
        const double s = cpuSeconds() - start;
        state.SetIterationTime(s);
        total += s;
        ++iterations;
    }
    const double mean = total / static_cast<double>(iterations);
    if (writeBaseline() > 0)
        state.counters["ratio"] = mean / writeBaseline();
    state.counters["ms"] = mean * 1000;
}

BENCHMARK(BM_LoadBaseline)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadQtLibraries)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadLibrary)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadLibraryInQtHost)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
#ifdef R206_BENCH_FIRST_WINDOW
BENCHMARK(BM_LoadFirstWindow)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(BM_RegisterUnits)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteBaseline)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteObjectArray)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadObjectArray)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

// Finding text in a long report: 2 471 pages of 40 rows (four texts a row, as a shipping
// report prints them) searched the way the preview's find bar searches them. Goals: the
// first hit under 100 ms; the whole count follows in slices without freezing the window.

#include "reportengine/textfinder.h"

#include <benchmark/benchmark.h>

#include <deque>

using namespace r206::report;

namespace {

constexpr int kPages = 2471;
constexpr int kRows = 40;

const std::deque<Page>& report()
{
    static const std::deque<Page> pages = [] {
        const char* products[] = {"Picanha bovina resfriada", "Contrafilé bovino congelado",
                                  "Alcatra em bife",          "Fraldinha bovina",
                                  "Músculo traseiro",         "Carne 牛肉 em cubos"};
        std::deque<Page> out;
        int row = 0;
        for (int n = 1; n <= kPages; ++n) {
            Page p;
            p.number = n;
            p.width = 210000;
            p.height = 297000;
            auto text = [&](Um x, Um y, const QString& s) {
                PageText t;
                t.x = x;
                t.y = y;
                t.width = 40000;
                t.height = 4000;
                t.text = s;
                p.items.emplace_back(std::in_place_type<PageText>, std::move(t));
            };
            text(10000, 10000, QStringLiteral("R206 - Relatório de Embarque Rastreabilidade"));
            for (int r = 0; r < kRows; ++r, ++row) {
                const Um y = 30000 + r * 5000;
                text(11000, y, QStringLiteral("%1 %2").arg(QString::fromUtf8(products[row % 6])).arg(row + 1));
                text(95000, y, QStringLiteral("L%1").arg(20250300 + row));
                text(130000, y, QString::number(row % 12 + 1));
                text(160000, y, QStringLiteral("%1,250").arg(row % 700));
                PageLine rule;
                rule.x2 = 190000;
                rule.y1 = rule.y2 = y + 4900;
                p.items.emplace_back(std::in_place_type<PageLine>, rule);
            }
            text(170000, 285000, QStringLiteral("Página %1").arg(n));
            out.push_back(std::move(p));
        }
        return out;
    }();
    return pages;
}

/// The time until the first hit is known: slices of 15 ms, as the window runs them.
void firstHit(benchmark::State& state, const QString& query)
{
    const auto& pages = report();
    int page = 0;
    for (auto _ : state) {
        TextFinder f;
        f.setQuery(query);
        while (f.hits().empty() && f.searchMore(pages, std::chrono::milliseconds(15)) > 0) {}
        page = f.hits().empty() ? 0 : f.hits().front().page;
    }
    state.counters["first_hit_page"] = page;
    state.SetLabel("goal: first hit < 100 ms");
}

/// The time until every page is searched and the count is final.
void wholeCount(benchmark::State& state, const QString& query)
{
    const auto& pages = report();
    std::size_t hits = 0;
    for (auto _ : state) {
        TextFinder f;
        f.setQuery(query);
        while (f.searchMore(pages, std::chrono::milliseconds(15)) > 0) {}
        hits = f.hits().size();
    }
    state.counters["hits"] = static_cast<double>(hits);
    state.counters["pages"] = kPages;
    state.SetLabel("goal: in 15 ms slices, window stays responsive");
}

// A product on every page, typed without its accent.
BENCHMARK_CAPTURE(firstHit, common_word, QStringLiteral("contrafile"))->Unit(benchmark::kMillisecond);
// A lot number printed once, on page 1 236 of 2 471.
BENCHMARK_CAPTURE(firstHit, middle_of_the_report, QStringLiteral("L20299700"))->Unit(benchmark::kMillisecond);
// A row number printed once, on the last page.
BENCHMARK_CAPTURE(firstHit, last_page, QStringLiteral("traseiro 98837"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(wholeCount, common_word, QStringLiteral("contrafile"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(wholeCount, multi_byte, QStringLiteral("牛肉"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(wholeCount, no_hit, QStringLiteral("inexistente"))->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

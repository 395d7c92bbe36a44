// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's hot paths: filling a template line and generating a long list, in both
// charsets.
#include "core/generator.h"
#include "core/state.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace linkwerk;

// The three-line template the scale script uses as well.
const std::string templateText = "<p><a href=\"#\">zurueck</a> <a href=\"|\">weiter</a></p>\r\n"
                                 "<a href=\"\u00A7\">\u00A7</a>\r\n"
                                 "<!-- % $ -->\r\n";

// The values are given by position: the pages before and after, then the previous, current and
// next file name.
const LinkValues sampleValues{"Track 000122.html", "Track 000124.html", "Track 000122.mp3",
                              "Track 000123.mp3", "Track 000124.mp3"};

// Argument 0 measures one-file mode and 1 per-link mode, on a line holding all five marks.
// DoNotOptimize keeps the compiler from dropping a result that nobody reads.
void BM_FillLine(benchmark::State& state) {
    const Mode mode = state.range(0) ? Mode::PerLink : Mode::OneFile;
    const std::string line = "<!-- # | % \u00A7 $ -->";
    const Switches sw;
    for (auto _ : state)
        benchmark::DoNotOptimize(fillLine(line, sampleValues, sw, mode));
}
BENCHMARK(BM_FillLine)->Arg(0)->Arg(1)->ArgNames({"perLink"});

// Builds the list in memory, so no folder is read and the music path need not exist. The flag and
// count that describe a finished reading are therefore set by hand.
Workspace listOf(std::size_t n) {
    Workspace ws = Workspace::startState("/tmp");
    ws.files.reset("/music/");
    // A name such as "Track 000123.mp3" has 6 + 6 + 4 = 16 characters, so 100,000 names need
    // 1,600,000. The zero padding also creates them in sorted order.
    ws.files.reserve(n, n * 16);
    char name[64];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(name, sizeof name, "Track %06zu.mp3", i);
        ws.files.add(name);
    }
    ws.linkTemplate = templateText;
    ws.homeUrl = "index.html";
    ws.state.FilesRead = true;
    ws.state.FoundCount = static_cast<std::int32_t>(n);
    return ws;
}

// The process id keeps two simultaneous runs apart; each benchmark deletes the whole folder when
// it ends.
std::filesystem::path scratchFolder() {
    return std::filesystem::temp_directory_path() /
           ("linkwerk-bench-" + std::to_string(::getpid()));
}

void BM_GenerateOneFile(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const auto folder = scratchFolder();
    std::filesystem::create_directories(folder);
    Workspace ws = listOf(n);
    ws.settings.charset = state.range(1) ? Charset::Utf8 : Charset::Windows1252;
    ws.state.OutputPath = (folder / "links.html").string();
    // Only this loop is timed; the list and folder are prepared before it. Every pass uses the
    // same output path.
    for (auto _ : state)
        benchmark::DoNotOptimize(GenerateOneFile(ws));
    // Ten passes over 100,000 names count as 1,000,000 items.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
    // The size is taken from the last page written and multiplied by the passes, so it must be
    // read before the folder is removed.
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations()) *
        static_cast<std::int64_t>(std::filesystem::file_size(ws.state.OutputPath)));
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_GenerateOneFile)
    ->Args({100'000, 0})
    ->Args({100'000, 1})
    ->ArgNames({"n", "utf8"})
    ->Unit(benchmark::kMillisecond);

// "Namen kodieren" on one page of plain ASCII names: "Nötige Zeichen" (the start value)
// and "Alle Zeichen" against "Aus". Target: "Nötige Zeichen" costs at most 5 % over "Aus".
void BM_GenerateOneFileEscaping(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const auto folder = scratchFolder();
    std::filesystem::create_directories(folder);
    Workspace ws = listOf(n);
    // The registration below casts the enum values to integers, and this cast turns them back.
    ws.settings.escaping = static_cast<Escaping>(state.range(1));
    ws.state.OutputPath = (folder / "links.html").string();
    for (auto _ : state)
        benchmark::DoNotOptimize(GenerateOneFile(ws));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_GenerateOneFileEscaping)
    ->Args({100'000, static_cast<int>(Escaping::None)})
    ->Args({100'000, static_cast<int>(Escaping::Needed)})
    ->Args({100'000, static_cast<int>(Escaping::All)})
    ->ArgNames({"n", "escaping"})
    ->Unit(benchmark::kMillisecond);

void BM_GeneratePerLink(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const auto folder = scratchFolder();
    std::filesystem::create_directories(folder);
    Workspace ws = listOf(n);
    ws.settings.charset = state.range(1) ? Charset::Utf8 : Charset::Windows1252;
    ws.mode = Mode::PerLink;
    // Here the output path is a folder ending in a slash, not a file as in the one-file
    // benchmarks.
    ws.state.OutputPath = folder.string() + "/";
    for (auto _ : state)
        benchmark::DoNotOptimize(GeneratePerLink(ws));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_GeneratePerLink)
    ->Args({1'000, 0})
    ->Args({1'000, 1})
    ->ArgNames({"n", "utf8"})
    ->Unit(benchmark::kMillisecond);

} // namespace

// Expands to main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();

// SPDX-License-Identifier: GPL-3.0-or-later
// Throughput of the text file codec on large generated inputs: detection,
// code page conversion, line endings, and reading/saving a 100 MB file.
#include "core/uFileIO.h"
#include "core/uLineBreaks.h"
#include "core/uTextFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <malloc.h>
#include <random>

namespace {

// Inputs built from it come out slightly larger, since MakeText finishes the line it is on. A line
// can end at about 104 bytes, so the `size + 200` reserve covers that overshoot without a
// reallocation.
constexpr qsizetype BigSize = 100'000'000; // ~1.5 million lines of ~65 bytes
// The target size of the Windows-1252 input; WesternUtf8 cuts its UTF-8 text with this in mind.
constexpr qsizetype Cp1252Size = 30'000'000;

// Pick takes the array length from the type, so words can be added to any of these lists without
// changing a count.
const char* const AsciiWords[] = {"the",       "editor", "opens",         "large",   "files",    "quickly",
                                  "and",       "saves",  "them",          "safely",  "line",     "ending",
                                  "encoding",  "window", "search",        "replace", "text",     "of",
                                  "a",         "to",     "configuration", "value",   "settings", "column",
                                  "selection", "print",  "preview",       "is"};
// A hex escape takes every hex digit that follows it, so a word whose escape is followed by a
// letter such as `e` is split into adjacent literals; the compiler joins them again into one
// string.
const char* const WesternWords[] = {"Stra\xC3\x9F"
                                    "e",
                                    "gr\xC3\xBC\xC3\x9F"
                                    "en",
                                    "M\xC3\xA4"
                                    "dchen",
                                    "\xC3\xBC"
                                    "ber",
                                    "sch\xC3\xB6n",
                                    "caf\xC3\xA9",
                                    "na\xC3\xAF"
                                    "ve",
                                    "gar\xC3\xA7on",
                                    "\xC3\xA9t\xC3\xA9",
                                    "o\xC3\xB9",
                                    "co\xC3\xBBt",
                                    "\xC5\x93uvre",
                                    "\xE2\x82\xAC",
                                    "\xE2\x80\x9Cquote\xE2\x80\x9D"};
// Drawn only when `greek` is set and the roll is a multiple of 3. With 25 percent non-ASCII that
// is rolls 0, 3, …, 24: 9 of the 25, about 9 percent of all words. Text meant for Windows-1252
// passes `greek` as false, which keeps these words out of it.
const char* const GreekWords[] = {"\xCE\xBA\xCE\xB5\xCE\xAF\xCE\xBC\xCE\xB5\xCE\xBD\xCE\xBF", // κείμενο
                                  "\xCE\xB1\xCF\x81\xCF\x87\xCE\xB5\xCE\xAF\xCE\xBF",         // αρχείο
                                  "\xCE\xBB\xCE\xAD\xCE\xBE\xCE\xB7"};                        // λέξη

// The shared generator advances on every call, so the sequence of picks depends only on the seed
// and the order of calls.
template <size_t N> const char* Pick(std::mt19937& random, const char* const (&words)[N]) {
    return words[random() % N];
}

// Lines of words until `size` bytes; nonAscii is the share (in percent) of
// words taken from the accented lists, greek whether Greek is among them.
QByteArray MakeText(qsizetype size, int nonAscii, bool greek, const char* lineEnd) {
    // Fixed seed: every call with the same arguments yields the same bytes, so runs can be
    // compared.
    std::mt19937 random(42);
    QByteArray text;
    text.reserve(size + 200);
    while (text.size() < size) {
        const qsizetype lineStart = text.size();
        // The target line length is 40 to 89 bytes. The inner loop stops only after the word that
        // reaches it, so a line can overrun by one word.
        const qsizetype lineLength = 40 + qsizetype(random() % 50);
        while (text.size() - lineStart < lineLength) {
            // A space goes only between words, so no line starts or ends with one.
            if (text.size() > lineStart) text.append(' ');
            // The roll is 0 to 99, so `nonAscii` of 0 never picks an accented word and 100 always
            // does.
            const int roll = int(random() % 100);
            if (roll < nonAscii)
                text.append(greek && roll % 3 == 0 ? Pick(random, GreekWords) : Pick(random, WesternWords));
            else
                text.append(Pick(random, AsciiWords));
        }
        // Every line, the last included, ends with `lineEnd`.
        text.append(lineEnd);
    }
    return text;
}

// A function-local static builds each 100 MB input once, on first use, and the benchmarks that ask
// for it share it. Each benchmark fetches it before its timed loop, so generation is never
// measured.
const QByteArray& AsciiCrlf() {
    static const QByteArray text = MakeText(BigSize, 0, false, "\r\n");
    return text;
}
const QByteArray& Utf8Crlf() {
    static const QByteArray text = MakeText(BigSize, 25, true, "\r\n");
    return text;
}
const QByteArray& WesternUtf8() {
    static const QByteArray text = [] {
        // Sized so that its Windows-1252 form is about 30 MB.
        QByteArray t = MakeText(Cp1252Size, 20, false, "\r\n");
        // The excess of the encoded size over Cp1252Size is subtracted from the UTF-8 length. When
        // the encoded form is no longer than Cp1252Size, the count is at least `t.size()` and
        // `left()` returns all of `t`.
        return t.left(t.size() - (EncodeText(t, "cp1252").size() - Cp1252Size));
    }();
    return text;
}
const QByteArray& Cp1252Bytes() {
    // The first call also builds WesternUtf8, so both inputs exist before any timed loop.
    static const QByteArray bytes = EncodeText(WesternUtf8(), "cp1252");
    return bytes;
}
const QList<QByteArray>& AsciiLines() {
    // Split once here, so BM_JoinLines times only the join.
    static const QList<QByteArray> lines = SplitLines(AsciiCrlf());
    return lines;
}
// The process id keeps concurrent runs apart. Write, read and the removal in main all go through
// this one name.
QString BenchFile() {
    return QDir::temp().filePath(
        QStringLiteral("mirvel-bench-codec-%1.txt").arg(QCoreApplication::applicationPid()));
}

void BM_DetectEncodingUtf8(benchmark::State& state) {
    const QByteArray& text = Utf8Crlf();
    for (auto _ : state)
        benchmark::DoNotOptimize(DetectEncoding(text));
    // Each iteration counts the whole input, so the report shows bytes per second.
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_DetectEncodingUtf8)->Unit(benchmark::kMillisecond);

void BM_DetectEncodingAscii(benchmark::State& state) {
    const QByteArray& text = AsciiCrlf();
    for (auto _ : state)
        benchmark::DoNotOptimize(DetectEncoding(text));
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_DetectEncodingAscii)->Unit(benchmark::kMillisecond);

void BM_DecodeCp1252(benchmark::State& state) {
    const QByteArray& bytes = Cp1252Bytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodeText(bytes, "cp1252"));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_DecodeCp1252)->Unit(benchmark::kMillisecond);

void BM_EncodeCp1252(benchmark::State& state) {
    const QByteArray& text = WesternUtf8();
    for (auto _ : state)
        benchmark::DoNotOptimize(EncodeText(text, "cp1252"));
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_EncodeCp1252)->Unit(benchmark::kMillisecond);

void BM_DetectLineEnding(benchmark::State& state) {
    const QByteArray& text = AsciiCrlf();
    for (auto _ : state)
        benchmark::DoNotOptimize(DetectLineEnding(text));
}
BENCHMARK(BM_DetectLineEnding);

// Worst case: one 100 MB line, scanned to the end.
void BM_DetectLineEndingNoBreak(benchmark::State& state) {
    // Static, so the 100 MB buffer is built once across repetitions. It holds no `\r` or `\n`, so
    // no line break is found anywhere.
    static const QByteArray text(BigSize, 'x');
    for (auto _ : state)
        benchmark::DoNotOptimize(DetectLineEnding(text));
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_DetectLineEndingNoBreak)->Unit(benchmark::kMillisecond);

void BM_SplitLines(benchmark::State& state) {
    const QByteArray& text = AsciiCrlf();
    for (auto _ : state)
        benchmark::DoNotOptimize(SplitLines(text));
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_SplitLines)->Unit(benchmark::kMillisecond);

void BM_JoinLines(benchmark::State& state) {
    const QList<QByteArray>& lines = AsciiLines();
    // Reported next to the time, so the cost per line can be read off.
    state.counters["lines"] = double(lines.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(JoinLines(lines, lekCRLF));
    // The bytes are counted as the size of the text the lines were split from.
    state.SetBytesProcessed(state.iterations() * AsciiCrlf().size());
}
BENCHMARK(BM_JoinLines)->Unit(benchmark::kMillisecond);

void BM_ConvertCrlfToLf(benchmark::State& state) {
    const QByteArray& text = AsciiCrlf();
    for (auto _ : state)
        benchmark::DoNotOptimize(ConvertLineEndings(text, lekLF));
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_ConvertCrlfToLf)->Unit(benchmark::kMillisecond);

// Saving includes the fsync and the folder sync, so wall time is what counts.
void BM_WriteFileBytes(benchmark::State& state) {
    const QByteArray& text = Utf8Crlf();
    const QString file = BenchFile();
    for (auto _ : state)
        WriteFileBytes(file, text);
    state.SetBytesProcessed(state.iterations() * text.size());
}
// Each iteration writes 100 MB and syncs, so five iterations bound the run. Real time is reported
// because the sync waits use little CPU.
BENCHMARK(BM_WriteFileBytes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_ReadFileBytes(benchmark::State& state) {
    const QString file = BenchFile();
    // When BM_WriteFileBytes ran before this, its file is reused; otherwise it is written here,
    // outside the timed loop.
    if (!QFile::exists(file)) WriteFileBytes(file, Utf8Crlf());
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadFileBytes(file));
    state.SetBytesProcessed(state.iterations() * Utf8Crlf().size());
}
BENCHMARK(BM_ReadFileBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // MIRVEL_BENCH_WARM_HEAP=1 keeps freed large blocks in the heap for reuse.
    // Without it every 100 MB result comes as fresh pages from the kernel, and
    // in some virtual machines faulting those in costs more than the work.
    if (qEnvironmentVariableIntValue("MIRVEL_BENCH_WARM_HEAP") == 1) {
        // glibc: blocks below 1 GiB come from the heap instead of their own mapping. Freed tops of
        // the heap below 1 GiB are kept rather than returned to the kernel.
        mallopt(M_MMAP_THRESHOLD, 1 << 30);
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
    }
    benchmark::Initialize(&argc, argv);
    // Unknown arguments end the run with exit code 1 before any benchmark starts.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Removed after every benchmark is done. An early return skips this.
    QFile::remove(BenchFile());
    return 0;
}

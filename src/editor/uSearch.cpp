// SPDX-License-Identifier: GPL-3.0-or-later
// One line matcher (plain bytes or PCRE2) does all the matching; the entry
// points differ only in how they walk the lines: a list, or a whole text cut
// at its line breaks in place, without copying it.
#include "editor/uSearch.h"

#include "core/uAscii.h"
#include "core/uLineBreaks.h"
#include "core/uTextFile.h"

#ifndef PCRE2_CODE_UNIT_WIDTH
#define PCRE2_CODE_UNIT_WIDTH 8
#endif
#include <pcre2.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Engine limits. The match limit counts backtracking steps per start
// position: 5 M stops "(a+)+$" against a long run of 'a' in a few ms with JIT
// (some 60 ms interpreted), while ordinary patterns need a few dozen steps.
// The JIT stack is reserved, not committed, so it costs nothing until a deep
// pattern (a group repeated per character on a long line) actually uses it.
constexpr uint32_t RegexMatchLimit = 5'000'000;
constexpr uint32_t RegexDepthLimit = 1'000'000;
constexpr uint32_t RegexHeapLimitKiB = 256 * 1024;
constexpr size_t JitStackStart = 32 * 1024;
constexpr size_t JitStackMax = 4 * 1024 * 1024;

struct TByteClasses {
    unsigned char Lower[256]{};
    bool Word[256]{};
    constexpr TByteClasses() {
        for (int c = 0; c < 256; ++c) {
            Lower[c] = static_cast<unsigned char>(AsciiLower(char(c)));
            Word[c] = (c >= '0' && c <= '9') || IsAsciiLetter(char16_t(c)) || c == '_';
        }
    }
};
constexpr TByteClasses Bytes;

struct TCodeFree {
    void operator()(pcre2_code* p) const { pcre2_code_free(p); }
};
struct TMatchDataFree {
    void operator()(pcre2_match_data* p) const { pcre2_match_data_free(p); }
};
struct TMatchContextFree {
    void operator()(pcre2_match_context* p) const { pcre2_match_context_free(p); }
};
struct TJitStackFree {
    void operator()(pcre2_jit_stack* p) const { pcre2_jit_stack_free(p); }
};

QString EngineMessage(int code) {
    PCRE2_UCHAR buffer[256];
    const int n = pcre2_get_error_message(code, buffer, sizeof buffer);
    if (n < 0) return QStringLiteral("error %1").arg(code);
    return QString::fromUtf8(reinterpret_cast<const char*>(buffer), n);
}

enum class TScan { Done, Stopped, Failed };

// Matches the search term against one line at a time. Prepare once per
// search; Scan reports every hit of a line in order, never overlapping.
class TLineMatcher {
public:
    // False (and errorText set) when the pattern cannot be used; an empty
    // pattern is refused without an error.
    bool Prepare(QByteArrayView pattern, const TSearchOptions& options, QString& errorText) {
        if (pattern.isEmpty()) return false;
        FRegex = options.UseRegex;
        if (!FRegex) {
            FNeedle = pattern.toByteArray();
            FCaseless = !options.MatchCase;
            FWholeWord = options.WholeWord;
            if (FCaseless)
                for (char& c : FNeedle)
                    c = char(Bytes.Lower[static_cast<unsigned char>(c)]);
            auto fold = [this](unsigned char c) -> unsigned char {
                return FCaseless && IsAsciiLower(c) ? 0x20 : 0;
            };
            FFirst = static_cast<unsigned char>(FNeedle.front());
            FLast = static_cast<unsigned char>(FNeedle.back());
            FFirstFold = fold(FFirst);
            FLastFold = fold(FLast);
            return true;
        }
        uint32_t flags = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
        if (!options.MatchCase) flags |= PCRE2_CASELESS;
        int code = 0;
        PCRE2_SIZE offset = 0;
        FCode.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), size_t(pattern.size()), flags,
                                  &code, &offset, nullptr));
        if (!FCode) {
            errorText = QString(rsRegexInvalid).arg(EngineMessage(code), QString::number(offset));
            return false;
        }
        FJit = pcre2_jit_compile(FCode.get(), PCRE2_JIT_COMPLETE) == 0;
        FMatchData.reset(pcre2_match_data_create_from_pattern(FCode.get(), nullptr));
        FContext.reset(pcre2_match_context_create(nullptr));
        if (!FMatchData || !FContext) {
            errorText = EngineMessage(PCRE2_ERROR_NOMEMORY);
            return false;
        }
        pcre2_set_match_limit(FContext.get(), RegexMatchLimit);
        pcre2_set_depth_limit(FContext.get(), RegexDepthLimit);
        pcre2_set_heap_limit(FContext.get(), RegexHeapLimitKiB);
        if (FJit) {
            FJitStack.reset(pcre2_jit_stack_create(JitStackStart, JitStackMax, nullptr));
            // Without a stack of its own JIT runs on a small one on the
            // machine stack: still safe, only shallower.
            if (FJitStack) pcre2_jit_stack_assign(FContext.get(), nullptr, FJitStack.get());
        }
        FOvector = pcre2_get_ovector_pointer(FMatchData.get());
        return true;
    }

    // onHit(position, length) with a 0-based byte position in the line;
    // returning false ends the scan (Stopped). Failed: see FailureText.
    template <class F> TScan Scan(const char* line, qsizetype size, F&& onHit) {
        return FRegex ? ScanRegex(line, size, onHit) : ScanPlain(line, size, onHit);
    }

    // The message for the last Failed scan; lineNumber is 1-based.
    QString FailureText(qint64 lineNumber) const {
        const QString line = QString::number(lineNumber);
        switch (FFailure) {
        case PCRE2_ERROR_MATCHLIMIT:
        case PCRE2_ERROR_DEPTHLIMIT:
            return QString(rsRegexTooManySteps).arg(line);
        case PCRE2_ERROR_JIT_STACKLIMIT:
        case PCRE2_ERROR_HEAPLIMIT:
        case PCRE2_ERROR_NOMEMORY:
            return QString(rsRegexTooMuchMemory).arg(line);
        default:
            return QString(rsRegexFailed).arg(line, EngineMessage(FFailure));
        }
    }

    bool IsRegex() const { return FRegex; }
    const pcre2_code* Code() const { return FCode.get(); }
    // Group offsets of the hit being reported (regex only), relative to the line.
    const PCRE2_SIZE* Ovector() const { return FOvector; }

private:
    // Whether the needle is at p (its first and last bytes already matched
    // when m >= 2). Caseless: the needle is lower-case, so the haystack byte
    // is lowered before the comparison.
    bool NeedleAt(const unsigned char* p) const {
        const unsigned char* needle = reinterpret_cast<const unsigned char*>(FNeedle.constData());
        const qsizetype m = FNeedle.size();
        if (!FCaseless) return std::memcmp(p, needle, size_t(m)) == 0;
        for (qsizetype k = 0; k < m; ++k)
            if (Bytes.Lower[p[k]] != needle[k]) return false;
        return true;
    }

    // First start >= from of the needle in s[0, size), or -1. Candidates are
    // the positions whose first and last bytes both fit, sixteen at a time;
    // that filter leaves few to compare in full even for a common first
    // letter. Caseless, OR-ing 0x20 maps exactly the two forms of an ASCII
    // letter (and no other byte) onto the lower-case one; for any other
    // needle byte the mask is 0 and the comparison exact.
    qsizetype FindNeedle(const unsigned char* s, qsizetype size, qsizetype from) const {
        const qsizetype m = FNeedle.size();
        if (size - from < m) return -1;
        const unsigned char* p = s + from;
        const unsigned char* const last = s + size - m; // last possible start
#ifdef __SSE2__
        const __m128i firstFold = _mm_set1_epi8(char(FFirstFold));
        const __m128i firstWant = _mm_set1_epi8(char(FFirst));
        const __m128i lastFold = _mm_set1_epi8(char(FLastFold));
        const __m128i lastWant = _mm_set1_epi8(char(FLast));
        while (last - p >= 15) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + m - 1));
            unsigned mask = unsigned(
                _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(a, firstFold), firstWant),
                                                _mm_cmpeq_epi8(_mm_or_si128(b, lastFold), lastWant))));
            while (mask != 0) {
                const unsigned char* c = p + __builtin_ctz(mask);
                if (NeedleAt(c)) return c - s;
                mask &= mask - 1;
            }
            p += 16;
        }
#endif
        for (; p <= last; ++p)
            if ((*p | FFirstFold) == FFirst && NeedleAt(p)) return p - s;
        return -1;
    }

    template <class F> TScan ScanPlain(const char* line, qsizetype size, F& onHit) {
        const unsigned char* s = reinterpret_cast<const unsigned char*>(line);
        const qsizetype m = FNeedle.size();
        for (qsizetype start = 0;;) {
            const qsizetype p = FindNeedle(s, size, start);
            if (p < 0) return TScan::Done;
            // A rejected hit still consumes its bytes, as an accepted one would.
            start = p + m;
            if (FWholeWord && ((p > 0 && Bytes.Word[s[p - 1]]) || (p + m < size && Bytes.Word[s[p + m]])))
                continue;
            if (!onHit(p, m)) return TScan::Stopped;
        }
    }

    template <class F> TScan ScanRegex(const char* line, qsizetype size, F& onHit) {
        const PCRE2_SPTR subject = reinterpret_cast<PCRE2_SPTR>(line);
        PCRE2_SIZE start = 0;
        // A hit has at least one byte, so none can start at the line's end.
        while (start < PCRE2_SIZE(size)) {
            const int rc = FJit ? pcre2_jit_match(FCode.get(), subject, size_t(size), start, 0,
                                                  FMatchData.get(), FContext.get())
                                : pcre2_match(FCode.get(), subject, size_t(size), start, 0, FMatchData.get(),
                                              FContext.get());
            if (rc == PCRE2_ERROR_NOMATCH) return TScan::Done;
            if (rc < 0) {
                FFailure = rc;
                return TScan::Failed;
            }
            const PCRE2_SIZE b = FOvector[0];
            const PCRE2_SIZE e = FOvector[1];
            // An empty match ends the line: "a*" must not report every gap.
            if (e <= b) return TScan::Done;
            if (!onHit(qsizetype(b), qsizetype(e - b))) return TScan::Stopped;
            start = e;
        }
        return TScan::Done;
    }

    bool FRegex = false;
    // Plain search
    QByteArray FNeedle;
    bool FCaseless = false;
    bool FWholeWord = false;
    unsigned char FFirst = 0, FFirstFold = 0; // first needle byte, and 0x20 if its case is ignored
    unsigned char FLast = 0, FLastFold = 0;
    // Regular expression
    std::unique_ptr<pcre2_code, TCodeFree> FCode;
    std::unique_ptr<pcre2_match_data, TMatchDataFree> FMatchData;
    std::unique_ptr<pcre2_match_context, TMatchContextFree> FContext;
    std::unique_ptr<pcre2_jit_stack, TJitStackFree> FJitStack;
    PCRE2_SIZE* FOvector = nullptr;
    bool FJit = false;
    int FFailure = 0;
};

// Calls f(lineStart, lineLength) for each line of text from the line that
// begins at offset start, until f returns false. Breaks are CR LF, CR and LF,
// one break each; a final break is followed by a final empty line.
template <class F> void ForEachLine(QByteArrayView text, qsizetype start, F&& f) {
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* p = begin + start;
    for (;;) {
        const char* e = FindLineBreak(p, end);
        if (!f(qsizetype(p - begin), qsizetype(e - p))) return;
        if (e == end) return;
        p = e + (*e == '\r' && e + 1 < end && e[1] == '\n' ? 2 : 1);
    }
}

// Number of line breaks in text[0, upTo): the 0-based index of the line that
// starts at upTo. Only needed for error messages.
qint64 LineIndexAt(QByteArrayView text, qsizetype upTo) {
    qint64 count = 0;
    ForEachLine(text.first(upTo), 0, [&](qsizetype, qsizetype) {
        ++count;
        return true;
    });
    return count - 1;
}

// Start of the line that holds offset from. An offset on the LF of a CR LF
// pair is moved past it first (nothing can start inside a break).
qsizetype LineStartFor(QByteArrayView text, qsizetype& from) {
    const char* const d = text.data();
    if (from > 0 && from < text.size() && d[from - 1] == '\r' && d[from] == '\n') ++from;
    qsizetype s = from;
    while (s > 0 && d[s - 1] != '\n' && d[s - 1] != '\r')
        --s;
    return s;
}

// Walks the hits of text that start at or after from, by the rules of
// FindAllMatchesInText: every line is matched whole, from its start.
// onHit(lineStart, absoluteStart, length) returns false to stop. False on an
// engine failure (errorText set).
template <class F>
bool ScanTextFrom(TLineMatcher& matcher, QByteArrayView text, qsizetype from, QString& errorText, F&& onHit) {
    const qsizetype first = LineStartFor(text, from);
    bool failed = false;
    qint64 index = 0;
    ForEachLine(text, first, [&](qsizetype b, qsizetype len) {
        const TScan r = matcher.Scan(text.data() + b, len, [&](qsizetype pos, qsizetype l) {
            return b + pos < from || onHit(b, b + pos, l);
        });
        if (r == TScan::Failed) {
            errorText = matcher.FailureText(LineIndexAt(text, first) + index + 1);
            failed = true;
        }
        ++index;
        return r == TScan::Done;
    });
    return !failed;
}

// A replacement with $n, ${n}, $name, ${name} and $$ (the forms pcre2_substitute
// knows), parsed once and checked against the pattern's groups, then expanded
// per hit straight from the match offsets.
class TReplacementTemplate {
public:
    bool Parse(QByteArrayView replacement, const TLineMatcher& matcher, QString& errorText) {
        if (!matcher.IsRegex()) {
            FPieces.push_back({-1, 0, replacement.size()});
            FLiteral = replacement.toByteArray();
            return true;
        }
        uint32_t groups = 0;
        pcre2_pattern_info(matcher.Code(), PCRE2_INFO_CAPTURECOUNT, &groups);
        const char* r = replacement.data();
        const qsizetype n = replacement.size();
        for (qsizetype i = 0; i < n;) {
            const qsizetype dollar = qsizetype(std::find(r + i, r + n, '$') - r);
            AddLiteral(r + i, dollar - i);
            if (dollar == n) break;
            qsizetype j = dollar + 1;
            if (j < n && r[j] == '$') {
                AddLiteral(r + j, 1);
                i = j + 1;
                continue;
            }
            const bool braced = j < n && r[j] == '{';
            if (braced) ++j;
            // A number is digits only ("$1a" is group 1 and an "a"); a name
            // is word bytes.
            const qsizetype nameStart = j;
            const bool number = j < n && r[j] >= '0' && r[j] <= '9';
            while (j < n &&
                   (number ? r[j] >= '0' && r[j] <= '9' : Bytes.Word[static_cast<unsigned char>(r[j])]))
                ++j;
            const QByteArray ref(r + nameStart, j - nameStart);
            if (ref.isEmpty() || (braced && (j >= n || r[j] != '}'))) {
                errorText = QString(rsReplaceBadDollar).arg(dollar + 1);
                return false;
            }
            if (braced) ++j;
            int group = -1;
            if (number) {
                bool ok = false;
                const uint value = ref.toUInt(&ok);
                if (ok && value <= groups) group = int(value);
            } else {
                group = pcre2_substring_number_from_name(matcher.Code(),
                                                         reinterpret_cast<PCRE2_SPTR>(ref.constData()));
            }
            if (group < 0) {
                errorText = QString(rsReplaceNoSuchGroup).arg(QString::fromUtf8(ref));
                return false;
            }
            FPieces.push_back({group, 0, 0});
            i = j;
        }
        return true;
    }

    // Appends the replacement for the hit whose groups the matcher holds.
    void Append(QByteArray& out, const char* line, const TLineMatcher& matcher) const {
        for (const TPiece& piece : FPieces) {
            if (piece.Group < 0) {
                out.append(FLiteral.constData() + piece.Start, piece.Length);
            } else {
                const PCRE2_SIZE* ov = matcher.Ovector();
                const PCRE2_SIZE b = ov[2 * piece.Group];
                const PCRE2_SIZE e = ov[2 * piece.Group + 1];
                // A group that took no part in the match inserts nothing.
                if (b != PCRE2_UNSET && e > b) out.append(line + b, qsizetype(e - b));
            }
        }
    }

    // The length of every expansion when it does not depend on the match.
    qsizetype FixedLength() const {
        for (const TPiece& piece : FPieces)
            if (piece.Group >= 0) return -1;
        return FLiteral.size();
    }

private:
    struct TPiece {
        int Group; // -1: FLiteral[Start, Start + Length)
        qsizetype Start;
        qsizetype Length;
    };

    void AddLiteral(const char* p, qsizetype n) {
        if (n == 0) return;
        if (!FPieces.empty() && FPieces.back().Group < 0) {
            FPieces.back().Length += n;
        } else {
            FPieces.push_back({-1, FLiteral.size(), n});
        }
        FLiteral.append(p, n);
    }

    std::vector<TPiece> FPieces;
    QByteArray FLiteral;
};

} // namespace

TSearchMatchArray FindAllMatches(const QList<QByteArray>& lines, QByteArrayView pattern,
                                 const TSearchOptions& options, QString& errorText) {
    errorText.clear();
    TSearchMatchArray result;
    TLineMatcher matcher;
    if (!matcher.Prepare(pattern, options, errorText)) return result;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const TScan r =
            matcher.Scan(lines[i].constData(), lines[i].size(), [&](qsizetype pos, qsizetype len) {
                result.append({qint32(i), qint32(pos + 1), qint32(len)});
                return true;
            });
        if (r == TScan::Failed) {
            errorText = matcher.FailureText(i + 1);
            return {};
        }
    }
    return result;
}

TSearchSplit SearchSplit;

namespace {

// Where the runs of a text split among n threads begin: n starts (the first
// 0), each just after a line break, ascending; fewer when breaks are scarce.
// A cut never falls between the CR and LF of a pair.
std::vector<qsizetype> RunStarts(QByteArrayView text, int n) {
    const char* const d = text.data();
    const qsizetype size = text.size();
    std::vector<qsizetype> starts{0};
    for (int i = 1; i < n; ++i) {
        qsizetype at = std::max(size * i / n, starts.back());
        if (at >= size) break;
        // The line holding byte at - 1 belongs to the run before.
        const char* e = FindLineBreak(d + (at > 0 ? at - 1 : 0), d + size);
        if (e == d + size) break;
        at = qsizetype(e - d) + (*e == '\r' && e + 1 < d + size && e[1] == '\n' ? 2 : 1);
        if (at > starts.back()) starts.push_back(at);
    }
    return starts;
}

// What one run's search found: how many lines the run has, whether (and on
// which of its lines) the engine failed, and, for the runs after the first,
// their hits with line numbers counted from the run's first line, in blocks
// that are filled once and never moved. A growing array would be copied, and
// its fresh pages faulted in again, on every growth; blocks of some MiB also
// get huge pages, whose faults are far fewer.
struct TRunResult {
    static constexpr size_t FirstBlockHits = size_t(1) << 14;
    static constexpr size_t MaxBlockHits = size_t(1) << 19;
    std::vector<std::vector<TSearchMatch>> Blocks;
    qint32 Lines = 0;
    bool Failed = false;
    QString Error; // when the run could not even start (out of memory)

    void Add(const TSearchMatch& m) {
        if (Blocks.empty() || Blocks.back().size() == Blocks.back().capacity()) {
            const size_t size =
                Blocks.empty() ? FirstBlockHits : std::min(2 * Blocks.back().size(), MaxBlockHits);
            Blocks.emplace_back();
            Blocks.back().reserve(size);
        }
        Blocks.back().push_back(m);
    }
};

// Searches the lines that start in [from, to) of text, numbering them from
// firstLine, and hands each hit to store. Stops early when a run before this
// one (index) has failed, since then nothing of this run is reported.
template <class F>
void SearchRun(TLineMatcher& matcher, QByteArrayView text, qsizetype from, qsizetype to, int index,
               std::atomic<int>& firstFailed, qint32 firstLine, TRunResult& out, F&& store) {
    qint32 line = firstLine;
    bool failed = false;
    ForEachLine(text, from, [&](qsizetype b, qsizetype len) {
        if (b >= to || firstFailed.load(std::memory_order_relaxed) < index) return false;
        const TScan r = matcher.Scan(text.data() + b, len, [&](qsizetype pos, qsizetype l) {
            store(TSearchMatch{line, qint32(pos + 1), qint32(l)});
            return true;
        });
        if (r == TScan::Failed) {
            failed = true;
            int seen = firstFailed.load();
            while (index < seen && !firstFailed.compare_exchange_weak(seen, index)) {
            }
            return false;
        }
        ++line;
        return true;
    });
    // Written once at the end: the runs' results sit side by side, and
    // updating them per line would make the threads fight over a cache line.
    out.Lines = line - firstLine;
    out.Failed = failed;
}

} // namespace

TSearchMatchArray FindAllMatchesInText(QByteArrayView text, QByteArrayView pattern,
                                       const TSearchOptions& options, QString& errorText, qint32 firstLine) {
    errorText.clear();
    // Lines are matched independently of each other, so a large text is cut
    // at line breaks into runs that threads search side by side; the runs'
    // hits, renumbered, are exactly the hits of one pass over the text.
    // Asked once: the library reads it from a system file each time, and the
    // marks on screen search on every scroll.
    static const int processors = int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    int threads = SearchSplit.Threads > 0 ? SearchSplit.Threads : processors;
    threads = int(std::min<qsizetype>(threads, text.size() / std::max<qsizetype>(SearchSplit.RunBytes, 1)));
    const std::vector<qsizetype> starts = RunStarts(text, std::max(threads, 1));
    const int runs = int(starts.size());
    std::vector<TLineMatcher> matchers(static_cast<size_t>(runs));
    if (!matchers[0].Prepare(pattern, options, errorText)) return {};
    std::vector<TRunResult> results(static_cast<size_t>(runs));
    // Read by every run on every line: a cache line of its own, so that no
    // run's writes to its locals next to it slow the others' reads.
    struct alignas(64) TFirstFailed {
        std::atomic<int> Index{INT_MAX};
    } firstFailed;
    TSearchMatchArray result;
    auto run = [&](int i) {
        TRunResult& out = results[size_t(i)];
        const qsizetype to = i + 1 < runs ? starts[size_t(i) + 1] : text.size() + 1;
        if (i == 0) {
            SearchRun(matchers[0], text, 0, to, 0, firstFailed.Index, firstLine, out,
                      [&](const TSearchMatch& m) { result.append(m); });
            return;
        }
        // Each helper sets up its own engine, so that its per-match data is
        // allocated by (and near) that thread, not next to another's.
        if (!matchers[size_t(i)].Prepare(pattern, options, out.Error)) {
            out.Failed = true;
            return;
        }
        // An exception must not leave a thread: out of memory fails the search
        // as the engine's own shortage would.
        try {
            TRunResult local;
            SearchRun(matchers[size_t(i)], text, starts[size_t(i)], to, i, firstFailed.Index, 0, local,
                      [&](const TSearchMatch& m) { local.Add(m); });
            out = std::move(local);
        } catch (const std::bad_alloc&) {
            out = {};
            out.Failed = true;
            out.Error = EngineMessage(PCRE2_ERROR_NOMEMORY);
        }
    };
    std::vector<std::thread> helpers;
    std::vector<int> inlineRuns; // runs no thread could be started for
    helpers.reserve(size_t(runs - 1));
    for (int i = 1; i < runs; ++i) {
        try {
            helpers.emplace_back(run, i);
        } catch (const std::system_error&) {
            inlineRuns.push_back(i);
        }
    }
    // Whatever this thread meets, the helpers are stopped and joined before it
    // leaves (a joinable thread destroyed would end the program).
    std::exception_ptr thrown;
    try {
        run(0);
        for (const int i : inlineRuns)
            run(i);
    } catch (...) {
        thrown = std::current_exception();
        firstFailed.Index.store(-1);
    }
    for (std::thread& helper : helpers)
        helper.join();
    if (thrown) std::rethrow_exception(thrown);

    qsizetype total = result.size();
    qint64 line = firstLine;
    for (int i = 0; i < runs; ++i) {
        const TRunResult& r = results[size_t(i)];
        if (r.Failed) {
            errorText = r.Error.isEmpty() ? matchers[size_t(i)].FailureText(line + r.Lines + 1) : r.Error;
            return {};
        }
        for (const std::vector<TSearchMatch>& block : r.Blocks)
            total += qsizetype(block.size());
        line += r.Lines;
    }
    if (runs == 1) return result;
    result.reserve(total);
    qint32 offset = firstLine + results[0].Lines;
    for (int i = 1; i < runs; ++i) {
        for (std::vector<TSearchMatch>& block : results[size_t(i)].Blocks) {
            for (TSearchMatch m : block) {
                m.Line += offset;
                result.append(m);
            }
            block = {};
        }
        offset += results[size_t(i)].Lines;
    }
    return result;
}

TTextHit FindNextInText(QByteArrayView text, qsizetype from, QByteArrayView pattern,
                        const TSearchOptions& options, QString& errorText) {
    errorText.clear();
    TTextHit hit;
    TLineMatcher matcher;
    if (!matcher.Prepare(pattern, options, errorText)) return hit;
    if (from >= text.size()) return hit; // a hit has at least one byte
    const bool ok = ScanTextFrom(matcher, text, std::max<qsizetype>(from, 0), errorText,
                                 [&](qsizetype, qsizetype start, qsizetype len) {
                                     hit = {start, len};
                                     return false;
                                 });
    return ok ? hit : TTextHit{};
}

TTextHit FindPreviousInText(QByteArrayView text, qsizetype before, QByteArrayView pattern,
                            const TSearchOptions& options, QString& errorText) {
    errorText.clear();
    TTextHit hit;
    TLineMatcher matcher;
    if (!matcher.Prepare(pattern, options, errorText)) return hit;
    before = std::clamp<qsizetype>(before, 0, text.size());
    const char* const d = text.data();
    qsizetype at = before;
    qsizetype lineStart = LineStartFor(text, at);
    for (;;) {
        // Every line is matched whole, from its start, as the forward search does.
        const qsizetype lineEnd = FindLineBreak(d + lineStart, d + text.size()) - d;
        const TScan r = matcher.Scan(d + lineStart, lineEnd - lineStart, [&](qsizetype pos, qsizetype len) {
            if (lineStart + pos >= before) return false;
            hit = {lineStart + pos, len};
            return true;
        });
        if (r == TScan::Failed) {
            errorText = matcher.FailureText(LineIndexAt(text, lineStart) + 1);
            return TTextHit{};
        }
        if (hit.Start >= 0 || lineStart == 0) return hit;
        // The line before: its break ends just before this line's start.
        qsizetype previousEnd = lineStart - 1;
        if (previousEnd > 0 && d[previousEnd] == '\n' && d[previousEnd - 1] == '\r') --previousEnd;
        lineStart = LineStartFor(text, previousEnd);
    }
}

TReplacement ReplaceOneInText(QByteArrayView text, TTextHit hit, QByteArrayView pattern,
                              QByteArrayView replacement, const TSearchOptions& options, QString& errorText) {
    errorText.clear();
    TReplacement result;
    if (hit.Start < 0 || hit.Length < 1 || hit.Start > text.size() - hit.Length) return result;
    TLineMatcher matcher;
    if (!matcher.Prepare(pattern, options, errorText)) return result;
    TReplacementTemplate expansion;
    if (!expansion.Parse(replacement, matcher, errorText)) return result;
    result.Start = hit.Start;
    result.End = hit.Start + hit.Length;
    if (!matcher.IsRegex()) {
        result.Text = replacement.toByteArray();
        result.Count = 1;
        return result;
    }
    // Match the hit's line again, the way the search did, for its groups.
    ScanTextFrom(matcher, text, hit.Start, errorText,
                 [&](qsizetype lineStart, qsizetype start, qsizetype len) {
                     if (start == hit.Start && len == hit.Length) {
                         expansion.Append(result.Text, text.data() + lineStart, matcher);
                         result.Count = 1;
                     }
                     return false;
                 });
    if (result.Count == 0) return TReplacement{};
    return result;
}

TReplacement ReplaceAllInText(QByteArrayView text, QByteArrayView pattern, QByteArrayView replacement,
                              const TSearchOptions& options, QString& errorText) {
    errorText.clear();
    TReplacement result;
    TLineMatcher matcher;
    if (!matcher.Prepare(pattern, options, errorText)) return result;
    TReplacementTemplate expansion;
    if (!expansion.Parse(replacement, matcher, errorText)) return result;
    const qsizetype fixedLength = expansion.FixedLength();
    const char* const d = text.data();
    QByteArray& out = result.Text;
    qsizetype copied = -1; // end of the last hit; -1 before the first
    qint64 count = 0;
    const bool ok =
        ScanTextFrom(matcher, text, 0, errorText, [&](qsizetype lineStart, qsizetype start, qsizetype len) {
            if (copied < 0) {
                // Enough for the rest of the text when replacements do not grow
                // it; otherwise the array grows geometrically from there.
                qsizetype estimate = text.size() - start;
                if (fixedLength > len) estimate += estimate / 8;
                out.reserve(estimate);
                result.Start = start;
            } else {
                out.append(d + copied, start - copied);
            }
            expansion.Append(out, d + lineStart, matcher);
            copied = start + len;
            ++count;
            return true;
        });
    if (!ok || count == 0) return TReplacement{};
    result.End = copied;
    result.Count = int(std::min<qint64>(count, INT_MAX));
    if (out.capacity() - out.size() > out.size() / 4 + 65536) out.squeeze();
    return result;
}

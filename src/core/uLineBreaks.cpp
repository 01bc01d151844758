// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/uLineBreaks.h"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

const char* const LineEndingChars[LineEndingKindCount] = {"\r\n", "\n", "\r", "\n\r"};
const char* const LineEndingNames[LineEndingKindCount] = {"CRLF", "LF", "CR", "LFCR"};

// First CR or LF in [p, end), or end.
const char* FindLineBreak(const char* p, const char* end) {
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
        if (mask != 0) return p + __builtin_ctz(unsigned(mask));
        p += 16;
    }
#endif
    while (p < end && *p != '\r' && *p != '\n')
        ++p;
    return p;
}

namespace {
// Length of the line break at p (which holds a CR or LF): the pairs CR LF and
// LF CR are one break each, read from left to right.
inline qsizetype BreakLength(const char* p, const char* end) {
    return p + 1 < end && (p[1] == '\r' || p[1] == '\n') && p[1] != p[0] ? 2 : 1;
}

inline TLineEndingKind BreakKind(const char* p, const char* end) {
    if (BreakLength(p, end) == 2) return *p == '\r' ? lekCRLF : lekLFCR;
    return *p == '\n' ? lekLF : lekCR;
}
} // namespace

bool ContainsLfCr(QByteArrayView text) {
    const char* p = text.data();
    const char* const end = p + text.size();
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    while (end - p >= 17) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
        if (_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, lf), _mm_cmpeq_epi8(b, cr))) != 0) return true;
        p += 16;
    }
#endif
    for (; end - p >= 2; ++p)
        if (p[0] == '\n' && p[1] == '\r') return true;
    return false;
}

qsizetype CompleteLineBreakLength(QByteArrayView text) {
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    auto isBreak = [](char c) { return c == '\r' || c == '\n'; };
    const char* run = end;
    while (run > begin && isBreak(run[-1]))
        --run;
    if (run == end) return text.size();
    // The breaks of the final run, read from its start as the splitters do;
    // only a lone last one may still pair with what comes next.
    const char* p = run;
    while (end - p >= 2)
        p += BreakLength(p, end);
    return p == end ? text.size() : text.size() - 1;
}

TLineEndingKind DetectLineEnding(QByteArrayView text) {
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* p = FindLineBreak(begin, end);
    return p < end ? BreakKind(p, end) : DefaultLineEnding;
}

QByteArray JoinLines(const QList<QByteArray>& lines, TLineEndingKind kind) {
    if (lines.isEmpty()) return {};
    const char* sep = LineEndingChars[kind];
    const qsizetype sepLen = qsizetype(std::strlen(sep));
    qsizetype total = sepLen * (lines.size() - 1);
    for (const QByteArray& line : lines)
        total += line.size();
    if (total == 0) return {};
    QByteArray out(total, Qt::Uninitialized);
    char* d = out.data();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            std::memcpy(d, sep, size_t(sepLen));
            d += sepLen;
        }
        const QByteArray& line = lines[i];
        if (!line.isEmpty()) std::memcpy(d, line.constData(), size_t(line.size()));
        d += line.size();
    }
    return out;
}

QList<QByteArray> SplitLines(QByteArrayView text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    // Counting first (at memory speed) saves growing a list of a million lines.
    qsizetype count = 1;
    for (const char* e = FindLineBreak(p, end); e < end; e = FindLineBreak(e, end)) {
        ++count;
        e += BreakLength(e, end);
    }
    QList<QByteArray> lines;
    lines.reserve(count);
    for (;;) {
        const char* e = FindLineBreak(p, end);
        lines.append(QByteArray(p, e - p));
        if (e == end) break;
        p = e + BreakLength(e, end);
    }
    return lines;
}

namespace {
// Counts the line breaks of each kind (CR LF, LF, CR, LF CR: one break each).
void CountLineBreaks(QByteArrayView text, qsizetype (&counts)[LineEndingKindCount]) {
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    for (qsizetype& c : counts)
        c = 0;
    for (const char* p = FindLineBreak(begin, end); p < end; p = FindLineBreak(p, end)) {
        ++counts[BreakKind(p, end)];
        p += BreakLength(p, end);
    }
}

qsizetype Sum(const qsizetype (&counts)[LineEndingKindCount]) {
    qsizetype sum = 0;
    for (qsizetype c : counts)
        sum += c;
    return sum;
}
} // namespace

bool UsesOnlyLineEnding(QByteArrayView text, TLineEndingKind kind) {
    qsizetype counts[LineEndingKindCount];
    CountLineBreaks(text, counts);
    return counts[kind] == Sum(counts);
}

QByteArray ConvertLineEndings(QByteArrayView text, TLineEndingKind kind) {
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    // First pass: count the breaks of each kind, for the exact output size.
    qsizetype counts[LineEndingKindCount];
    CountLineBreaks(text, counts);
    const qsizetype breaks = Sum(counts);
    if (counts[kind] == breaks) return text.toByteArray();
    const char* sep = LineEndingChars[kind];
    const qsizetype sepLen = qsizetype(std::strlen(sep));
    const qsizetype outLen = text.size() - 2 * (counts[lekCRLF] + counts[lekLFCR]) - counts[lekLF] -
                             counts[lekCR] + breaks * sepLen;
    QByteArray out(outLen, Qt::Uninitialized);
    char* d = out.data();
    const char* p = begin;
    for (;;) {
        const char* e = FindLineBreak(p, end);
        std::memcpy(d, p, size_t(e - p));
        d += e - p;
        if (e == end) break;
        std::memcpy(d, sep, size_t(sepLen));
        d += sepLen;
        p = e + BreakLength(e, end);
    }
    return out;
}

TLineEndingKind EditorLineEnding(TLineEndingKind kind) {
    return kind == lekLFCR ? lekLF : kind;
}

bool HasLfCrBreak(QByteArrayView text) {
    // CR LF CR LF holds "\n\r" too, so a hit only says where to count.
    if (!ContainsLfCr(text)) return false;
    qsizetype counts[LineEndingKindCount];
    CountLineBreaks(text, counts);
    return counts[lekLFCR] != 0;
}

QByteArray TextForEditor(const QByteArray& text, TLineEndingKind kind) {
    if (!HasLfCrBreak(text)) return text;
    return ConvertLineEndings(text, EditorLineEnding(kind));
}

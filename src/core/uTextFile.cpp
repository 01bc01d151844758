// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/uTextFile.h"

#include "core/uAscii.h"
#include "core/uLineBreaks.h"

#include <QHash>
#include <QMutex>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include <iconv.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

const char* const EncodingIds[EncodingCount] = {"utf8",      "utf8bom", "ansi",   "cp1252", "iso88591",
                                                "iso885915", "cp850",   "ucs2le", "ucs2be"};

namespace {

// Display names in EncodingIds order; index 1 is translatable and comes from
// rsUtf8Bom instead.
const char* const EncodingNames[EncodingCount] = {"UTF-8",        "",           "ANSI (System)",
                                                  "Windows-1252", "ISO-8859-1", "ISO-8859-15",
                                                  "CP850 (DOS)",  "UTF-16 LE",  "UTF-16 BE"};

constexpr uint64_t HighBits = 0x8080808080808080ULL;

inline uint64_t Load64(const uchar* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// ---------------------------------------------------------------------------
// UTF-8

// Length of the well-formed sequence at p (1..4) with its code point in cp, or
// 0 when p starts none. Surrogate code points pass: they are what a lone UTF-16
// surrogate decodes to, and must encode back to the same unit.
int DecodeUtf8Char(const uchar* p, const uchar* end, char32_t& cp) {
    const uchar b = p[0];
    if (b < 0x80) {
        cp = b;
        return 1;
    }
    const qsizetype avail = end - p;
    if (b >= 0xC2 && b <= 0xDF) {
        if (avail < 2 || (p[1] & 0xC0) != 0x80) return 0;
        cp = (char32_t(b & 0x1F) << 6) | (p[1] & 0x3F);
        return 2;
    }
    if (b >= 0xE0 && b <= 0xEF) {
        if (avail < 3 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80) return 0;
        cp = (char32_t(b & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
        return cp >= 0x800 ? 3 : 0;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        if (avail < 4 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80 || (p[3] & 0xC0) != 0x80) return 0;
        cp = (char32_t(b & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) | (char32_t(p[2] & 0x3F) << 6) |
             (p[3] & 0x3F);
        return cp >= 0x10000 && cp <= 0x10FFFF ? 4 : 0;
    }
    return 0;
}

// Writes cp (anything up to U+10FFFF, surrogates included) as UTF-8.
inline char* PutUtf8(char* d, char32_t cp) {
    if (cp < 0x80) {
        *d++ = char(cp);
    } else if (cp < 0x800) {
        *d++ = char(0xC0 | (cp >> 6));
        *d++ = char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *d++ = char(0xE0 | (cp >> 12));
        *d++ = char(0x80 | ((cp >> 6) & 0x3F));
        *d++ = char(0x80 | (cp & 0x3F));
    } else {
        *d++ = char(0xF0 | (cp >> 18));
        *d++ = char(0x80 | ((cp >> 12) & 0x3F));
        *d++ = char(0x80 | ((cp >> 6) & 0x3F));
        *d++ = char(0x80 | (cp & 0x3F));
    }
    return d;
}

inline int Utf8Length(char32_t cp) {
    return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
}

// The structural check the detection uses: lead bytes followed by the right
// number of continuation bytes, nothing more (overlongs and surrogates pass).
bool IsStructurallyUtf8Scalar(const uchar* p, const uchar* end) {
    while (p < end) {
        if (end - p >= 8 && (Load64(p) & HighBits) == 0) {
            p += 8;
            continue;
        }
        const uchar b = *p;
        int follow;
        if (b < 0x80) {
            ++p;
            continue;
        } else if (b < 0xC0) {
            return false;
        } else if (b < 0xE0) {
            follow = 1;
        } else if (b < 0xF0) {
            follow = 2;
        } else if (b < 0xF8) {
            follow = 3;
        } else {
            return false;
        }
        if (end - p <= follow) return false;
        for (int k = 1; k <= follow; ++k)
            if ((p[k] & 0xC0) != 0x80) return false;
        p += follow + 1;
    }
    return true;
}

#ifdef __SSE2__
// Same test, sixteen bytes at a time. A byte must be a continuation byte
// exactly when one of the three bytes before it is a lead that reaches it:
// >= C0 one back, >= E0 two back, >= F0 three back. Comparing those two masks
// for every position checks the whole structure; F8..FF are errors on their
// own. The end is handled by one final zero-padded block, whose zeros are not
// continuations, so a sequence cut short by the end fails too.
class TUtf8Structure {
public:
    void Feed(__m128i cur) {
        const __m128i ge80 = _mm_cmpeq_epi8(_mm_max_epu8(cur, _mm_set1_epi8(char(0x80))), cur);
        const __m128i geC0 = _mm_cmpeq_epi8(_mm_max_epu8(cur, _mm_set1_epi8(char(0xC0))), cur);
        const __m128i geE0 = _mm_cmpeq_epi8(_mm_max_epu8(cur, _mm_set1_epi8(char(0xE0))), cur);
        const __m128i geF0 = _mm_cmpeq_epi8(_mm_max_epu8(cur, _mm_set1_epi8(char(0xF0))), cur);
        const __m128i geF8 = _mm_cmpeq_epi8(_mm_max_epu8(cur, _mm_set1_epi8(char(0xF8))), cur);
        const __m128i isCont = _mm_andnot_si128(geC0, ge80);
        const __m128i expected =
            _mm_or_si128(_mm_or_si128(_mm_or_si128(_mm_slli_si128(geC0, 1), _mm_srli_si128(FPrevC0, 15)),
                                      _mm_or_si128(_mm_slli_si128(geE0, 2), _mm_srli_si128(FPrevE0, 14))),
                         _mm_or_si128(_mm_slli_si128(geF0, 3), _mm_srli_si128(FPrevF0, 13)));
        FError = _mm_or_si128(FError, _mm_or_si128(_mm_xor_si128(expected, isCont), geF8));
        FPrevC0 = geC0;
        FPrevE0 = geE0;
        FPrevF0 = geF0;
    }
    // Skips an all-ASCII stretch: a lead in the last three bytes before it
    // that reaches past them fails, nothing else can.
    void FeedAscii() {
        const __m128i reach =
            _mm_or_si128(_mm_srli_si128(FPrevC0, 15),
                         _mm_or_si128(_mm_srli_si128(FPrevE0, 14), _mm_srli_si128(FPrevF0, 13)));
        FError = _mm_or_si128(FError, reach);
        FPrevC0 = FPrevE0 = FPrevF0 = _mm_setzero_si128();
    }
    bool Failed() const { return _mm_movemask_epi8(FError) != 0; }

private:
    __m128i FPrevC0 = _mm_setzero_si128();
    __m128i FPrevE0 = _mm_setzero_si128();
    __m128i FPrevF0 = _mm_setzero_si128();
    __m128i FError = _mm_setzero_si128();
};

bool IsStructurallyUtf8(const uchar* p, qsizetype n) {
    if (n < 64) return IsStructurallyUtf8Scalar(p, p + n);
    TUtf8Structure check;
    const uchar* const end = p + n;
    // 64 bytes per step: whether a step is pure ASCII is then a branch the
    // processor predicts well in plain and in accented text alike.
    while (end - p >= 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48));
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) == 0) {
            check.FeedAscii();
        } else {
            check.Feed(a);
            check.Feed(b);
            check.Feed(c);
            check.Feed(d);
            // Binary files fail early instead of being scanned to the end.
            if (check.Failed()) return false;
        }
        p += 64;
    }
    while (end - p >= 16) {
        check.Feed(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        p += 16;
    }
    alignas(16) uchar tail[16] = {};
    std::memcpy(tail, p, size_t(end - p));
    check.Feed(_mm_load_si128(reinterpret_cast<const __m128i*>(tail)));
    return !check.Failed();
}
#else
bool IsStructurallyUtf8(const uchar* p, qsizetype n) {
    return IsStructurallyUtf8Scalar(p, p + n);
}
#endif

// ---------------------------------------------------------------------------
// Code pages

// One single-byte code page: a UTF-8 string per byte, and the way back.
struct TSingleByteCodec {
    bool AsciiIdentity = true;
    std::array<uint32_t, 256> Utf8{}; // the bytes, first in the lowest byte
    std::array<uchar, 256> Length{};
    std::vector<uint16_t> Reverse; // code point (BMP) -> byte, NoByte when absent
    QHash<char32_t, uchar> ReverseAstral;
    static constexpr uint16_t NoByte = 0xFFFF;

    int ByteFor(char32_t cp) const {
        if (cp < 0x10000) {
            const uint16_t b = Reverse[cp];
            return b == NoByte ? -1 : b;
        }
        auto it = ReverseAstral.constFind(cp);
        return it == ReverseAstral.constEnd() ? -1 : *it;
    }
};

enum class TCodecKind { Unknown, SingleByte, MultiByte };

struct TCodec {
    TCodecKind Kind = TCodecKind::Unknown;
    QByteArray IconvName;
    std::shared_ptr<const TSingleByteCodec> Single;
};

// Names glibc's iconv may know a normalised id by, best first.
QList<QByteArray> IconvCandidates(const QByteArray& id) {
    QList<QByteArray> names;
    auto digitsAfter = [&](const char* prefix) -> QByteArray {
        if (!id.startsWith(prefix)) return {};
        QByteArray rest = id.mid(qsizetype(std::strlen(prefix)));
        if (rest.isEmpty()) return {};
        for (char c : rest)
            if (c < '0' || c > '9') return {};
        return rest;
    };
    if (QByteArray n = digitsAfter("cp"); !n.isEmpty()) names << "CP" + n;
    if (QByteArray n = digitsAfter("windows"); !n.isEmpty()) names << "CP" + n;
    if (QByteArray n = digitsAfter("iso8859"); !n.isEmpty()) names << "ISO-8859-" + n;
    if (id == "cp936") names << "GBK";
    if (id == "cp950") names << "BIG5";
    if (id.startsWith("koi8") && id.size() == 5) names << "KOI8-" + id.mid(4).toUpper();
    names << id.toUpper();
    return names;
}

// Asks iconv what every single byte decodes to; null when some byte only
// starts a longer sequence (a multi-byte page) or keeps state.
std::shared_ptr<TSingleByteCodec> ProbeSingleByte(iconv_t cd) {
    auto codec = std::make_shared<TSingleByteCodec>();
    std::array<bool, 256> defined{};
    std::array<char32_t, 256> single{}; // the code point when the byte maps to exactly one
    std::array<bool, 256> hasSingle{};
    for (int b = 0; b < 256; ++b) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char in = char(b);
        char out[16];
        char* inp = &in;
        char* outp = out;
        size_t inLeft = 1, outLeft = sizeof out;
        if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == size_t(-1)) {
            if (errno == EILSEQ) continue; // a hole in the page
            return nullptr;
        }
        if (iconv(cd, nullptr, nullptr, &outp, &outLeft) == size_t(-1)) return nullptr;
        const int len = int(outp - out);
        if (len == 0 || len > 4) return nullptr;
        defined[b] = true;
        codec->Length[b] = uchar(len);
        uint32_t packed = 0;
        std::memcpy(&packed, out, size_t(len));
        codec->Utf8[b] = packed;
        char32_t cp;
        const auto* u = reinterpret_cast<const uchar*>(out);
        if (DecodeUtf8Char(u, u + len, cp) == len) {
            single[b] = cp;
            hasSingle[b] = true;
        }
    }
    // Holes decode to the C1 control or Latin-1 letter of the same number, as
    // Windows does for cp1252, so that an unedited file keeps every byte; when
    // that character belongs to another byte of the page, U+FFFD instead.
    std::vector<bool> used(256, false);
    for (int b = 0; b < 256; ++b)
        if (hasSingle[b] && single[b] < 256) used[single[b]] = true;
    for (int b = 0; b < 256; ++b) {
        if (defined[b]) continue;
        const char32_t cp = used[b] ? 0xFFFD : char32_t(b);
        char buf[4];
        const int len = int(PutUtf8(buf, cp) - buf);
        uint32_t packed = 0;
        std::memcpy(&packed, buf, size_t(len));
        codec->Utf8[b] = packed;
        codec->Length[b] = uchar(len);
        if (cp != 0xFFFD) {
            single[b] = cp;
            hasSingle[b] = true;
        }
    }
    codec->Reverse.assign(0x10000, TSingleByteCodec::NoByte);
    for (int b = 0; b < 256; ++b) {
        if (b < 0x80 && !(hasSingle[b] && single[b] == char32_t(b))) codec->AsciiIdentity = false;
        if (!hasSingle[b] || single[b] == 0xFFFD) continue;
        const char32_t cp = single[b];
        if (cp < 0x10000) {
            if (codec->Reverse[cp] == TSingleByteCodec::NoByte) codec->Reverse[cp] = uint16_t(b);
        } else if (!codec->ReverseAstral.contains(cp)) {
            codec->ReverseAstral.insert(cp, uchar(b));
        }
    }
    return codec;
}

TCodec MakeCodec(const QByteArray& id) {
    TCodec codec;
    for (const QByteArray& name : IconvCandidates(id)) {
        iconv_t cd = iconv_open("UTF-8", name.constData());
        if (cd == iconv_t(-1)) continue;
        codec.IconvName = name;
        codec.Single = ProbeSingleByte(cd);
        codec.Kind = codec.Single ? TCodecKind::SingleByte : TCodecKind::MultiByte;
        iconv_close(cd);
        break;
    }
    return codec;
}

// Probing a page costs 256 iconv calls, so each page is probed once.
TCodec LookupCodec(const QByteArray& id) {
    static QMutex mutex;
    static QHash<QByteArray, TCodec> cache;
    QMutexLocker lock(&mutex);
    auto it = cache.constFind(id);
    if (it != cache.constEnd()) return *it;
    TCodec codec = MakeCodec(id);
    cache.insert(id, codec);
    return codec;
}

// Index of the first byte with the high bit set in an 8-byte block known to
// have one.
inline int FirstHighByte(uint64_t block) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return __builtin_ctzll(block & HighBits) >> 3;
#else
    const auto* bytes = reinterpret_cast<const uchar*>(&block);
    int i = 0;
    while (bytes[i] < 0x80)
        ++i;
    return i;
#endif
}

// Output slack: ASCII is copied eight bytes at a time and table entries four
// bytes at a time, past the end of what they fill.
constexpr qsizetype Slack = 8;

// Copies the ASCII bytes of the next 8 (at least 8 must remain, and the
// output must have room for 8): true when all 8 were ASCII, else p and d stop
// at the first byte of 0x80 or more.
bool CopyAsciiRun(const uchar*& p, char*& d) {
    const uint64_t block = Load64(p);
    std::memcpy(d, p, 8);
    if ((block & HighBits) == 0) {
        p += 8;
        d += 8;
        return true;
    }
    const int ascii = FirstHighByte(block);
    p += ascii;
    d += ascii;
    return false;
}

QByteArray DecodeSingleByte(const TSingleByteCodec& c, const uchar* p, qsizetype n) {
    const uchar* const end = p + n;
    // The exact size first: a worst-case buffer would be three times the
    // input and, for big files, fresh memory on every call.
    qsizetype outLen = n;
    const uchar* s = p;
    if (c.AsciiIdentity) {
        for (; end - s >= 8; s += 8) {
            if ((Load64(s) & HighBits) == 0) continue;
            for (int k = 0; k < 8; ++k)
                outLen += c.Length[s[k]] - 1;
        }
    }
    for (; s < end; ++s)
        outLen += c.Length[*s] - 1;

    QByteArray out(outLen + Slack, Qt::Uninitialized);
    char* const start = out.data();
    char* d = start;
    auto put = [&](uchar b) {
        std::memcpy(d, &c.Utf8[b], 4);
        d += c.Length[b];
    };
    if (c.AsciiIdentity) {
        while (end - p >= 8)
            if (!CopyAsciiRun(p, d)) put(*p++);
    }
    while (p < end)
        put(*p++);
    out.truncate(outLen);
    return out;
}

QByteArray EncodeSingleByte(const TSingleByteCodec& c, const uchar* p, qsizetype n) {
    const uchar* const end = p + n;
    // Every character takes at least one byte of input and gives exactly one.
    QByteArray out(n + Slack, Qt::Uninitialized);
    char* const start = out.data();
    char* d = start;
    while (p < end) {
        if (c.AsciiIdentity) {
            if (end - p >= 8) {
                if (CopyAsciiRun(p, d)) continue;
            } else if (*p < 0x80) {
                *d++ = char(*p++);
                continue;
            }
        }
        char32_t cp;
        const int len = DecodeUtf8Char(p, end, cp);
        if (len == 0) {
            *d++ = '?';
            ++p;
            continue;
        }
        const int b = c.ByteFor(cp);
        *d++ = b < 0 ? '?' : char(b);
        p += len;
    }
    out.truncate(d - start);
    return out;
}

// Whole-buffer conversion for multi-byte pages. What cannot be converted
// becomes `replacement`: one per bad byte when decoding, one per character
// when encoding.
QByteArray IconvConvert(const char* to, const char* from, const uchar* p, qsizetype n, bool encoding) {
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1)) return QByteArray(reinterpret_cast<const char*>(p), n);
    const QByteArrayView replacement = encoding ? QByteArrayView("?") : QByteArrayView("\xEF\xBF\xBD");
    QByteArray out(n * 2 + 16, Qt::Uninitialized);
    qsizetype used = 0;
    auto ensure = [&](qsizetype extra) {
        if (out.size() - used < extra) out.resize(std::max(out.size() * 2, used + extra));
    };
    // Converts as much as possible, growing the output as needed; 0 when all
    // went through, else the errno that stopped it. Null input flushes the state.
    auto convert = [&](char** in, size_t* inLeft) -> int {
        for (;;) {
            char* outp = out.data() + used;
            size_t outLeft = size_t(out.size() - used);
            const size_t r = iconv(cd, in, inLeft, &outp, &outLeft);
            const int err = errno;
            used = outp - out.data();
            if (r != size_t(-1)) return 0;
            if (err != E2BIG) return err;
            ensure(std::max<qsizetype>(64, inLeft ? qsizetype(*inLeft) * 2 : 0));
        }
    };
    char* in = const_cast<char*>(reinterpret_cast<const char*>(p));
    size_t inLeft = size_t(n);
    while (inLeft > 0) {
        const int err = convert(&in, &inLeft);
        if (err == 0) break;
        ensure(replacement.size());
        std::memcpy(out.data() + used, replacement.data(), size_t(replacement.size()));
        used += replacement.size();
        if (err != EILSEQ) break; // EINVAL: cut short by the end
        size_t skip = 1;
        if (encoding) {
            char32_t cp;
            const auto* u = reinterpret_cast<const uchar*>(in);
            const int len = DecodeUtf8Char(u, u + inLeft, cp);
            if (len > 0) skip = size_t(len);
        }
        in += skip;
        inLeft -= skip;
    }
    convert(nullptr, nullptr);
    iconv_close(cd);
    out.truncate(used);
    return out;
}

// ---------------------------------------------------------------------------
// UTF-16

QByteArray DecodeUtf16(const uchar* p, qsizetype n, bool littleEndian) {
    const qsizetype units = n / 2; // an odd last byte is no character
    auto unit = [&](qsizetype i) -> char16_t {
        const uchar a = p[2 * i], b = p[2 * i + 1];
        return littleEndian ? char16_t(a | (b << 8)) : char16_t((a << 8) | b);
    };
    const qsizetype first = units > 0 && unit(0) == 0xFEFF ? 1 : 0;
    // Calls put(code point) for every character; a valid pair is one
    // character, a lone surrogate stays what it is.
    auto walk = [&](auto&& put) {
        for (qsizetype i = first; i < units; ++i) {
            const char16_t u = unit(i);
            if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
                const char16_t lo = unit(i + 1);
                if (lo >= 0xDC00 && lo <= 0xDFFF) {
                    put(0x10000 + ((char32_t(u) - 0xD800) << 10) + (lo - 0xDC00));
                    ++i;
                    continue;
                }
            }
            put(char32_t(u));
        }
    };
    qsizetype outLen = 0;
    walk([&](char32_t cp) { outLen += Utf8Length(cp); });
    if (outLen == 0) return {};
    QByteArray out(outLen, Qt::Uninitialized);
    char* d = out.data();
    walk([&](char32_t cp) { d = PutUtf8(d, cp); });
    return out;
}

QByteArray EncodeUtf16(const uchar* p, qsizetype n, bool littleEndian) {
    // An emptied document keeps its byte order mark: without it the file
    // would reopen as an empty UTF-8 file.
    const uchar* const end = p + n;
    // Each input byte gives at most one 16-bit unit, plus the byte order mark.
    QByteArray out(2 * n + 2, Qt::Uninitialized);
    char* const start = out.data();
    char* d = start;
    auto put = [&](char16_t u) {
        if (littleEndian) {
            *d++ = char(u & 0xFF);
            *d++ = char(u >> 8);
        } else {
            *d++ = char(u >> 8);
            *d++ = char(u & 0xFF);
        }
    };
    put(0xFEFF);
    while (p < end) {
        char32_t cp;
        const int len = DecodeUtf8Char(p, end, cp);
        if (len == 0) {
            put(0xFFFD);
            ++p;
            continue;
        }
        p += len;
        if (cp >= 0x10000) {
            put(char16_t(0xD800 + ((cp - 0x10000) >> 10)));
            put(char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            put(char16_t(cp));
        }
    }
    out.truncate(d - start);
    return out;
}

// ---------------------------------------------------------------------------
// System encoding

QMutex PinnedMutex;
QByteArray PinnedSystemEncoding;

QByteArray ResolveEncodingId(QByteArrayView id) {
    QByteArray n = NormalizeEncodingId(id);
    if (n.isEmpty()) return QByteArrayLiteral("utf8");
    if (n == "ansi") return SystemEncoding();
    return n;
}

bool StartsWith(QByteArrayView bytes, const char* prefix, qsizetype len) {
    return bytes.size() >= len && std::memcmp(bytes.data(), prefix, size_t(len)) == 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Encodings

QByteArray NormalizeEncodingId(QByteArrayView id) {
    QByteArray out;
    out.reserve(id.size());
    for (char c : id) {
        if (c == '-') continue;
        out.append(AsciiLower(c));
    }
    return out;
}

int CodePageForLocale(const QString& localeName) {
    QString name = localeName.trimmed();
    QString modifier;
    if (const qsizetype at = name.indexOf(QLatin1Char('@')); at >= 0) {
        modifier = name.mid(at + 1).toLower();
        name.truncate(at);
    }
    if (const qsizetype dot = name.indexOf(QLatin1Char('.')); dot >= 0) name.truncate(dot);
    name.replace(QLatin1Char('-'), QLatin1Char('_'));
    const QStringList parts = name.split(QLatin1Char('_'), Qt::SkipEmptyParts);
    if (parts.isEmpty()) return 1252;
    const QString lang = parts.first().toLower();
    QString script, territory;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        if (parts[i].size() == 4)
            script = parts[i].toLower();
        else
            territory = parts[i].toUpper();
    }
    if (modifier == QLatin1String("latin")) script = QStringLiteral("latn");
    if (modifier == QLatin1String("cyrillic")) script = QStringLiteral("cyrl");

    if (lang == QLatin1String("sr")) return script == QLatin1String("latn") ? 1250 : 1251;
    if (lang == QLatin1String("zh")) {
        if (script == QLatin1String("hant")) return 950;
        if (script == QLatin1String("hans")) return 936;
        if (territory == QLatin1String("TW") || territory == QLatin1String("HK") ||
            territory == QLatin1String("MO"))
            return 950;
        return 936;
    }
    struct TLanguagePage {
        const char* Languages;
        int CodePage;
    };
    static const TLanguagePage table[] = {
        {" cs pl hu sk sl hr ro sq bs ", 1250},
        {" ru uk bg be mk kk ", 1251},
        {" el ", 1253},
        {" tr az ", 1254},
        {" he iw ", 1255},
        {" ar fa ur ", 1256},
        {" et lv lt ", 1257},
        {" vi ", 1258},
        {" th ", 874},
        {" ja ", 932},
        {" ko ", 949},
    };
    const QByteArray key = ' ' + lang.toLatin1() + ' ';
    for (const TLanguagePage& entry : table)
        if (std::strstr(entry.Languages, key.constData())) return entry.CodePage;
    return 1252;
}

QByteArray SystemEncoding() {
    {
        QMutexLocker lock(&PinnedMutex);
        if (!PinnedSystemEncoding.isEmpty()) return PinnedSystemEncoding;
    }
    const char* locale = nullptr;
    for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(var);
        if (value && *value) {
            locale = value;
            break;
        }
    }
    const int page = CodePageForLocale(locale ? QString::fromLocal8Bit(locale) : QString());
    return "cp" + QByteArray::number(page);
}

void SetSystemEncodingForTesting(const QByteArray& id) {
    QMutexLocker lock(&PinnedMutex);
    PinnedSystemEncoding = NormalizeEncodingId(id);
}

QString EncodingDisplayName(const QByteArray& id) {
    if (id.isEmpty()) return {};
    for (int i = 0; i < EncodingCount; ++i) {
        if (id != EncodingIds[i]) continue;
        return i == 1 ? rsUtf8Bom.Text() : QString::fromLatin1(EncodingNames[i]);
    }
    return QString::fromUtf8(AsciiUpper(id));
}

std::optional<QByteArray> EncodingFromStart(QByteArrayView start) {
    if (StartsWith(start, "\xEF\xBB\xBF", 3)) return QByteArrayLiteral("utf8bom");
    if (StartsWith(start, "\xFF\xFE", 2)) return QByteArrayLiteral("ucs2le");
    if (StartsWith(start, "\xFE\xFF", 2)) return QByteArrayLiteral("ucs2be");
    static const char directive[] = "{%encoding ";
    constexpr qsizetype directiveLen = sizeof directive - 1;
    if (AsciiStartsWithIgnoreCase(start, QByteArrayView(directive, directiveLen))) {
        qsizetype i = directiveLen;
        while (i < start.size() && (start[i] == ' ' || start[i] == '\t'))
            ++i;
        const qsizetype first = i;
        while (i < start.size() && start[i] != '\0' && start[i] != '\t' && start[i] != ' ' && start[i] != '}')
            ++i;
        return NormalizeEncodingId(start.sliced(first, i - first));
    }
    return std::nullopt;
}

bool IsUtf8Structure(QByteArrayView bytes) {
    return IsStructurallyUtf8(reinterpret_cast<const uchar*>(bytes.data()), bytes.size());
}

qsizetype CompleteUtf8Length(QByteArrayView bytes) {
    const qsizetype n = bytes.size();
    // Back over at most three continuation bytes to the lead they follow.
    for (qsizetype i = n - 1; i >= 0 && i >= n - 4; --i) {
        const uchar b = uchar(bytes[i]);
        if (b < 0x80) return n;
        if (b < 0xC0) continue;
        const qsizetype length = b < 0xE0 ? 2 : b < 0xF0 ? 3 : b < 0xF8 ? 4 : 1;
        return i + length > n ? i : n;
    }
    return n;
}

QByteArray DetectEncoding(QByteArrayView bytes) {
    if (bytes.isEmpty()) return {};
    if (std::optional<QByteArray> id = EncodingFromStart(bytes)) return *id;
    if (IsUtf8Structure(bytes)) return QByteArrayLiteral("utf8");
    return SystemEncoding();
}

bool IsIdentityEncoding(QByteArrayView id) {
    return ResolveEncodingId(id) == "utf8";
}

QByteArray DecodeText(QByteArrayView bytes, QByteArrayView id) {
    if (bytes.isEmpty()) return {};
    const QByteArray enc = ResolveEncodingId(id);
    const auto* p = reinterpret_cast<const uchar*>(bytes.data());
    const qsizetype n = bytes.size();
    if (enc == "utf8") return bytes.toByteArray();
    if (enc == "utf8bom")
        return StartsWith(bytes, "\xEF\xBB\xBF", 3) ? bytes.sliced(3).toByteArray() : bytes.toByteArray();
    if (enc == "ucs2le") return DecodeUtf16(p, n, true);
    if (enc == "ucs2be") return DecodeUtf16(p, n, false);
    const TCodec codec = LookupCodec(enc);
    switch (codec.Kind) {
    case TCodecKind::SingleByte:
        return DecodeSingleByte(*codec.Single, p, n);
    case TCodecKind::MultiByte:
        return IconvConvert("UTF-8", codec.IconvName.constData(), p, n, false);
    case TCodecKind::Unknown:
        break;
    }
    return bytes.toByteArray();
}

QByteArray EncodeText(QByteArrayView text, QByteArrayView id) {
    const QByteArray enc = ResolveEncodingId(id);
    if (enc == "utf8bom") return QByteArrayLiteral("\xEF\xBB\xBF") + text.toByteArray();
    const auto* p = reinterpret_cast<const uchar*>(text.data());
    const qsizetype n = text.size();
    if (enc == "ucs2le") return EncodeUtf16(p, n, true);
    if (enc == "ucs2be") return EncodeUtf16(p, n, false);
    if (text.isEmpty()) return {};
    if (enc == "utf8") return text.toByteArray();
    const TCodec codec = LookupCodec(enc);
    switch (codec.Kind) {
    case TCodecKind::SingleByte:
        return EncodeSingleByte(*codec.Single, p, n);
    case TCodecKind::MultiByte:
        return IconvConvert(codec.IconvName.constData(), "UTF-8", p, n, true);
    case TCodecKind::Unknown:
        break;
    }
    return text.toByteArray();
}

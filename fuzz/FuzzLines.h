// SPDX-License-Identifier: GPL-3.0-or-later
// Shared by the scanner fuzzers: cut the input into lines at '\n' and hand
// each line over in a heap block of exactly its size, so that AddressSanitizer
// reports any read past the end of a line (the input's own buffer would hide
// reads into the next line).
#pragma once

#include <QByteArrayView>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#define FUZZ_CHECK(cond)                                                                                     \
    do {                                                                                                     \
        if (!(cond)) {                                                                                       \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);                    \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (0)

template <typename F> void ForEachLine(const uint8_t* data, size_t size, F&& f) {
    const char* text = reinterpret_cast<const char*>(data);
    size_t pos = 0;
    for (;;) {
        const void* nl = pos < size ? std::memchr(text + pos, '\n', size - pos) : nullptr;
        const size_t end = nl ? size_t(static_cast<const char*>(nl) - text) : size;
        const size_t len = end - pos;
        std::unique_ptr<char[]> copy(new char[len]);
        if (len) std::memcpy(copy.get(), text + pos, len);
        f(QByteArrayView(copy.get(), qsizetype(len)));
        if (!nl) break;
        pos = end + 1;
    }
}

// Walks every token of the line: each is non-empty, starts where the one
// before ended, stays inside the line, and end of line comes at its end
// after at most one call per byte.
template <typename TScanner> void CheckTokens(TScanner& s, QByteArrayView line) {
    const qsizetype n = line.size();
    s.SetLine(line);
    qsizetype expect = 0;
    qsizetype calls = 0;
    while (!s.AtEol()) {
        FUZZ_CHECK(s.TokenStart() == expect);
        FUZZ_CHECK(s.TokenLength() > 0);
        FUZZ_CHECK(s.TokenStart() + s.TokenLength() <= n);
        FUZZ_CHECK(int(s.TokenKind()) >= 0);
        expect = s.TokenStart() + s.TokenLength();
        s.Next();
        FUZZ_CHECK(++calls <= n);
    }
    FUZZ_CHECK(s.TokenStart() == n && s.TokenLength() == 0);
    s.Next();
    FUZZ_CHECK(s.AtEol() && s.TokenStart() == n);
}

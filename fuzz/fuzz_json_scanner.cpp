// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: the JSON scanner on every line of the input.
#include "FuzzLines.h"
#include "editor/uJSONScanner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TJSONScanner s;
    ForEachLine(data, size, [&](QByteArrayView line) {
        CheckTokens(s, line);
        FUZZ_CHECK(s.TokenKind() == jtEol);
    });
    return 0;
}

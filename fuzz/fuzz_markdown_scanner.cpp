// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: the Markdown scanner on every line of the input, with the
// fence range carried from line to line, once from outside a fence and once
// from inside one. A line inside a fence is a single code token, and the two
// passes agree from the first line on which their ranges meet.
#include "FuzzLines.h"
#include "editor/uMarkdownScanner.h"

#include <vector>

namespace {

std::vector<int> EndRanges(const uint8_t* data, size_t size, int startRange) {
    std::vector<int> ranges;
    TMarkdownScanner s;
    s.SetRange(startRange);
    ForEachLine(data, size, [&](QByteArrayView line) {
        const int before = s.Range();
        CheckTokens(s, line);
        FUZZ_CHECK(s.TokenKind() == mtEol);
        FUZZ_CHECK(s.Range() == 0 || s.Range() == 1);
        if (before == 1 && !line.isEmpty()) {
            s.SetRange(1);
            s.SetLine(line);
            FUZZ_CHECK(s.TokenKind() == mtCode && s.TokenLength() == line.size());
            s.Next();
            FUZZ_CHECK(s.AtEol());
        }
        ranges.push_back(s.Range());
    });
    return ranges;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<int> outside = EndRanges(data, size, 0);
    const std::vector<int> inside = EndRanges(data, size, 1);
    FUZZ_CHECK(outside.size() == inside.size());
    bool met = false;
    for (size_t i = 0; i < outside.size(); ++i) {
        met = met || outside[i] == inside[i];
        if (met) FUZZ_CHECK(outside[i] == inside[i]);
    }
    return 0;
}

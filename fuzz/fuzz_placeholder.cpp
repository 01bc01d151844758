// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: the placeholder formula parser on the whole input and on
// each of its lines. A parsed command is always within its limits, a failed
// parse leaves the command alone, and small commands build their text.
#include "FuzzLines.h"
#include "editor/uPlaceholderText.h"

namespace {

void Check(QByteArrayView line) {
    TPlaceholderCommand command;
    command.Paragraphs = -7; // a value no parse can give
    if (!ParsePlaceholderCommand(line, command)) {
        FUZZ_CHECK(command.Paragraphs == -7);
        return;
    }
    FUZZ_CHECK(command.Kind == pkRand || command.Kind == pkLorem);
    FUZZ_CHECK(command.Paragraphs >= 1 && command.Paragraphs <= 200);
    FUZZ_CHECK(command.Sentences >= 1 && command.Sentences <= 99);
    FUZZ_CHECK(line.contains('='));
    if (command.Paragraphs * command.Sentences <= 64) {
        const QByteArray text =
            BuildPlaceholderText(command.Kind, command.Paragraphs, command.Sentences, QStringLiteral("en"));
        FUZZ_CHECK(text.count("\r\n\r\n") == command.Paragraphs - 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<char[]> whole(new char[size]);
    if (size) std::memcpy(whole.get(), data, size);
    Check(QByteArrayView(whole.get(), qsizetype(size)));
    ForEachLine(data, size, Check);
    return 0;
}

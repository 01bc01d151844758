// SPDX-License-Identifier: GPL-3.0-or-later
// Filler text from a formula alone on a line: "=rand(3,2)" gives three
// paragraphs of two sentences in the user's language, "=lorem" the Latin one.
#pragma once

#include <QByteArray>
#include <QString>
#include <array>

enum class TPlaceholderKind { pkRand, pkLorem };
using enum TPlaceholderKind;

struct TPlaceholderCommand {
    TPlaceholderKind Kind = pkRand;
    int Paragraphs = 5; // 1..200
    int Sentences = 3;  // 1..99
};

using TSentences = std::array<const char*, 8>;

bool ParsePlaceholderCommand(QByteArrayView line, TPlaceholderCommand& command);
// lorem: Latin; rand: "de" German, "fr" French, anything else English (the
// first two letters of the trimmed code, lower-cased).
const TSentences& SentenceTable(TPlaceholderKind kind, const QString& languageCode);
// Paragraphs separated by CR LF CR LF, no break after the last.
QByteArray BuildPlaceholderText(TPlaceholderKind kind, int paragraphs, int sentences,
                                const QString& languageCode);

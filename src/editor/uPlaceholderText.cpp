// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/uPlaceholderText.h"

#include "core/uAscii.h"

#include <algorithm>

namespace {

// Upper bounds used by both the parser and the builder, so neither a parsed count nor a direct
// call can go past them; they match the ranges noted on TPlaceholderCommand.
constexpr int MaxParagraphs = 200;
constexpr int MaxSentences = 99;

// Blanks, tabs, line breaks and all other control bytes count as white space.
QByteArrayView TrimLow(QByteArrayView s) {
    qsizetype a = 0;
    qsizetype b = s.size();
    // Bytes below 33 are the blank and the control bytes. Bytes of 128 and above are kept, so
    // multi-byte UTF-8 characters are never trimmed.
    while (a < b && static_cast<unsigned char>(s[a]) < 33)
        ++a;
    while (b > a && static_cast<unsigned char>(s[b - 1]) < 33)
        --b;
    // When every byte is low, a meets b and the result is empty: "  \t" gives an empty view.
    return s.sliced(a, b - a);
}

// At most four decimal digits, nothing else: no sign, no blanks inside.
bool ParseCount(QByteArrayView s, int& value) {
    s = TrimLow(s);
    // Four digits cap the value at 9999, so v cannot overflow an int. Counts above the limits are
    // clamped by the caller, not rejected here.
    if (s.isEmpty() || s.size() > 4) return false;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    value = v;
    return true;
}

// Each table holds exactly eight sentences, because TSentences is a fixed array of eight.
// BuildPlaceholderText cycles through a table by index modulo its size.
const TSentences GermanSentences = {
    "Franz jagt im komplett verwahrlosten Taxi quer durch Bayern.",
    "Dieser Absatz steht nur zur Probe hier und will nichts weiter sagen.",
    "Ein Texteditor hat genau eine Aufgabe: Zeichen dorthin zu setzen, wo sie hingehören.",
    "Zwölf Boxkämpfer jagen Viktor quer über den grossen Sylter Deich.",
    "Wer eine Zeile verschiebt, merkt rasch, ob die Markierung mitgeht.",
    "Am Rand des Dokuments zeigt sich, ob ein Befehl zu Ende gedacht wurde.",
    "Die Schrift ist überall gleich breit, damit Spalten untereinander stehen bleiben.",
    "Zum Schluss bleibt der Cursor dort, wo der eingefügte Text aufhört.",
};

const TSentences EnglishSentences = {
    "The quick brown fox jumps over the lazy dog.",
    "This paragraph is here for testing only and means nothing in particular.",
    "A text editor has exactly one job: to put characters where they belong.",
    "Pack my box with five dozen liquor jugs, then count the lines again.",
    "Move a line around and you will soon see whether the selection follows.",
    "The edges of a document are where a command shows what it is worth.",
    "Every glyph has the same width, so columns stay underneath one another.",
    "When the text ends, the caret stays right where the insertion stopped.",
};

const TSentences FrenchSentences = {
    "Portez ce vieux whisky au juge blond qui fume.",
    "Ce paragraphe ne sert qu'à l'essai et ne veut rien dire de plus.",
    "Un éditeur de texte n'a qu'une tâche : placer les caractères là où il faut.",
    "Voix ambiguë d'un cœur qui au zéphyr préfère les jattes de kiwis.",
    "Déplacez une ligne et vous verrez vite si la sélection suit.",
    "C'est au bord du document qu'une commande montre ce qu'elle vaut.",
    "Toutes les lettres ont la même largeur, les colonnes restent donc alignées.",
    "À la fin, le curseur reste exactement là où le texte inséré s'arrête.",
};

const TSentences LatinSentences = {
    "Lorem ipsum dolor sit amet, consetetur sadipscing elitr, sed diam nonumy eirmod tempor invidunt ut "
    "labore et dolore magna aliquyam erat.",
    "At vero eos et accusam et justo duo dolores et ea rebum.",
    "Stet clita kasd gubergren, no sea takimata sanctus est Lorem ipsum dolor sit amet.",
    "Duis autem vel eum iriure dolor in hendrerit in vulputate velit esse molestie consequat.",
    "Nam liber tempor cum soluta nobis eleifend option congue nihil imperdiet doming id quod mazim "
    "placerat facer possim assum.",
    "Ut wisi enim ad minim veniam, quis nostrud exerci tation ullamcorper suscipit lobortis nisl ut "
    "aliquip ex ea commodo consequat.",
    "Sed diam nonumy eirmod tempor invidunt ut labore et dolore magna aliquyam.",
    "Temporibus autem quibusdam et aut officiis debitis aut rerum necessitatibus saepe eveniet ut et "
    "voluptates repudiandae sint.",
};

} // namespace

bool ParsePlaceholderCommand(QByteArrayView line, TPlaceholderCommand& command) {
    // Fields are filled in a local copy and assigned to command only on success, so a rejected
    // line leaves the caller's command as it was.
    TPlaceholderCommand result;
    QByteArrayView s = TrimLow(line);
    if (s.isEmpty() || s[0] != '=') return false;
    s = s.sliced(1);
    // The word follows the equals sign directly: "= rand" is ordinary text.
    if (AsciiStartsWithIgnoreCase(s, "rand")) {
        result.Kind = pkRand;
        s = s.sliced(4);
    } else if (AsciiStartsWithIgnoreCase(s, "lorem")) {
        result.Kind = pkLorem;
        s = s.sliced(5);
    } else {
        return false;
    }
    // After the word, only an optional parenthesised argument list may follow. "=randx" fails
    // because 'x' is not '('. For "=rand(3,2)", s is "(3,2)", inside is "3,2" and the comma is at
    // 1, giving 3 paragraphs and 2 sentences.
    s = TrimLow(s);
    if (!s.isEmpty()) {
        if (s.size() < 2 || s.front() != '(' || s.back() != ')') return false;
        const QByteArrayView inside = TrimLow(s.sliced(1, s.size() - 2));
        // "=rand()" and "=rand( )" keep the defaults of 5 paragraphs and 3 sentences.
        if (!inside.isEmpty()) {
            const qsizetype comma = inside.indexOf(',');
            if (comma < 0) {
                // A single number sets only the paragraph count; the sentence count stays at its
                // default of 3.
                if (!ParseCount(inside, result.Paragraphs)) return false;
            } else {
                // A second comma lands in the sentence count and fails there.
                if (!ParseCount(inside.first(comma), result.Paragraphs)) return false;
                if (!ParseCount(inside.sliced(comma + 1), result.Sentences)) return false;
            }
        }
    }
    // A parsed 0 becomes 1 and 5000 becomes 200. Because of this clamp, ParseCount may accept any
    // four digits.
    result.Paragraphs = std::clamp(result.Paragraphs, 1, MaxParagraphs);
    result.Sentences = std::clamp(result.Sentences, 1, MaxSentences);
    command = result;
    return true;
}

const TSentences& SentenceTable(TPlaceholderKind kind, const QString& languageCode) {
    if (kind == pkLorem) return LatinSentences;
    // " DE-ch" becomes "de" and selects German. "en_US", "it" or an empty code all fall through to
    // English.
    const QString lang = languageCode.trimmed().left(2).toLower();
    if (lang == u"de") return GermanSentences;
    if (lang == u"fr") return FrenchSentences;
    return EnglishSentences;
}

QByteArray BuildPlaceholderText(TPlaceholderKind kind, int paragraphs, int sentences,
                                const QString& languageCode) {
    // Clamped again because callers may pass counts that never went through
    // ParsePlaceholderCommand.
    paragraphs = std::clamp(paragraphs, 1, MaxParagraphs);
    sentences = std::clamp(sentences, 1, MaxSentences);
    const TSentences& table = SentenceTable(kind, languageCode);
    QByteArray out;
    // The sentence counter runs on across paragraphs, so consecutive
    // paragraphs do not all start alike.
    unsigned k = 0;
    for (int p = 0; p < paragraphs; ++p) {
        // The separator goes before every paragraph but the first, so the text ends without a
        // break.
        if (p > 0) out += "\r\n\r\n";
        for (int s = 0; s < sentences; ++s, ++k) {
            if (s > 0) out += ' ';
            // k is unsigned and only grows to at most 200 × 99, so the modulo always yields an
            // index from 0 to 7.
            out += table[k % table.size()];
        }
    }
    return out;
}

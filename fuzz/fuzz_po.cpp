// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: the PO reader on any bytes, and the round trip through
// the writer. What the writer makes reads back without fault as the same
// catalog (in key order; equal keys keep their order), and writing that
// again gives the same bytes.
#include "FuzzLines.h"
#include "i18n/uPO.h"

#include <QHash>

namespace {

QHash<QString, QVector<TPOEntry>> ByKey(const TPOCatalog& c) {
    QHash<QString, QVector<TPOEntry>> result;
    for (const TPOEntry& e : c.Entries)
        result[e.Key].append(e);
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    TPOCatalog first;
    ReadPO(text, first);
    for (const TPOEntry& e : first.Entries) {
        FUZZ_CHECK(!e.Key.isEmpty());
        FUZZ_CHECK(first.Find(e.Key) != nullptr);
    }

    const QByteArray written = WritePO(first);
    TPOCatalog second;
    FUZZ_CHECK(ReadPO(written, second));
    FUZZ_CHECK(second.Header == first.Header);
    FUZZ_CHECK(ByKey(second) == ByKey(first));
    FUZZ_CHECK(WritePO(second) == written);
    return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/uProgress.h"

#include <utility>

namespace {
TProgressSink& Sink() {
    static TProgressSink sink;
    return sink;
}
} // namespace

// Swaps sink into the one shared slot and keeps the old sink, so nested scopes restore their
// predecessors in reverse order.
TProgressScope::TProgressScope(TProgressSink sink) : FPrevious(std::exchange(Sink(), std::move(sink))) {}

TProgressScope::~TProgressScope() {
    Sink() = std::move(FPrevious);
}

void ReportProgress(qint64 done, qint64 total) {
    if (Sink()) Sink()(done, total);
}

// SPDX-License-Identifier: GPL-3.0-or-later
// Long file work (reading, writing, loading the editor) says how far it is;
// the window that shows it installs a sink for the time of the work. Without
// a sink a report costs a test of an empty function.
#pragma once

#include "core/uFileIO.h"

#include <QtGlobal>
#include <functional>

// done of total bytes of the current step. A sink may throw
// EProgressCancelled while a file is read (never while one is written); the
// read then fails and nothing has changed.
using TProgressSink = std::function<void(qint64 done, qint64 total)>;

// A file error without a message: the user called the work off.
class EProgressCancelled : public EFileError {
public:
    EProgressCancelled() : EFileError(QString()) {}
};

// Installs sink while it lives; the sink before it comes back afterwards.
class TProgressScope {
public:
    explicit TProgressScope(TProgressSink sink);
    ~TProgressScope();
    TProgressScope(const TProgressScope&) = delete;
    TProgressScope& operator=(const TProgressScope&) = delete;

private:
    TProgressSink FPrevious;
};

void ReportProgress(qint64 done, qint64 total);

// Steps of this size between reports: often enough for a smooth bar, rare
// enough to cost nothing.
constexpr qint64 ProgressChunk = qint64(8) << 20;

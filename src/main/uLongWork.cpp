// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/uLongWork.h"

#include "core/uProgress.h"
#include "main/uMain.h"

#include <QApplication>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>

namespace {
qint64 FeedbackDelayMs = 300;
qint64 RepaintIntervalMs = 50;
} // namespace

void TLongWork::SetTimingForTesting(qint64 delayMs, qint64 intervalMs) {
    FeedbackDelayMs = delayMs;
    RepaintIntervalMs = intervalMs;
}

TLongWork::TLongWork(TfrmMain* window, const QString& message, int steps, bool cancellable, qint64 bytes)
    : FWindow(window), FMessage(message), FSteps(std::max(steps, 1)), FCancellable(cancellable),
      FWasBusy(window->FBusy) {
    FWindow->FBusy = true;
    FClock.start();
    // The dialog that asked for a large file has just closed: its place is
    // painted again before the work begins.
    if (bytes >= ProgressChunk) LetWindowRepaint();
}

TLongWork::~TLongWork() {
    if (FShown) {
        QApplication::restoreOverrideCursor();
        FWindow->statusBar()->clearMessage();
        FWindow->FProgressBar->hide();
    }
    FWindow->FBusy = FWasBusy;
    if (FWasBusy) return;
    FWindow->FCancelRead = false;
    // What the user asked for meanwhile happens now, after the work.
    if (std::exchange(FWindow->FQuitWhenIdle, false))
        QTimer::singleShot(0, FWindow, &TfrmMain::QuitAll);
    else if (std::exchange(FWindow->FCloseWhenIdle, false))
        QTimer::singleShot(0, FWindow, &QWidget::close);
}

void TLongWork::NextStep() {
    ++FStep;
}

void TLongWork::Report(qint64 done, qint64 total) {
    if (FCancellable && FStep == 0 && FWindow->FCancelRead) throw EProgressCancelled();
    const qint64 elapsed = FClock.elapsed();
    if (!FShown) {
        if (elapsed < FeedbackDelayMs) return;
        Show();
    } else if (elapsed - FLastRepaint < RepaintIntervalMs) {
        return;
    }
    const double part = total > 0 ? double(std::clamp(done, qint64(0), total)) / double(total) : 1.0;
    FWindow->FProgressBar->setValue(int((FStep + part) * 1000.0 / FSteps));
    FLastRepaint = elapsed;
    LetWindowRepaint();
    if (FCancellable && FStep == 0 && FWindow->FCancelRead) throw EProgressCancelled();
}

void TLongWork::Show() {
    FShown = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FWindow->statusBar()->showMessage(FMessage);
    FWindow->FProgressBar->show();
    FWindow->FProgressBar->setRange(0, 1000);
    FWindow->FProgressBar->setValue(0);
}

void TLongWork::LetWindowRepaint() {
    // Only a window on screen has anything to repaint; a window still being
    // built must not run other events under its feet.
    if (!FWindow->isVisible()) return;
    // Keys and clicks wait for the work to end; paints, timers and the
    // window manager's requests go on.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

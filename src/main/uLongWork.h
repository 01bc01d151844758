// SPDX-License-Identifier: GPL-3.0-or-later
// Feedback while the main window reads or writes a large file: the window
// repaints first (a file dialog that just closed leaves no hole), and work
// that takes longer than a moment shows a busy cursor, a status message and
// a progress bar, and lets the window repaint while it runs. Input waits
// until the work is done; a close or quit asked for meanwhile comes after it.
#pragma once

#include <QElapsedTimer>
#include <QString>

class TfrmMain;

class TLongWork {
public:
    // steps: how many reported steps the work has (reading and loading the
    // editor: two). cancellable: a close during the first step calls it off.
    // bytes: about how much is read or written; small work starts at once.
    TLongWork(TfrmMain* window, const QString& message, int steps, bool cancellable, qint64 bytes);
    ~TLongWork();
    TLongWork(const TLongWork&) = delete;
    TLongWork& operator=(const TLongWork&) = delete;

    // The next step's reports follow.
    void NextStep();
    void Report(qint64 done, qint64 total);

    // Feedback starts after delayMs (300); repaints come at most every
    // intervalMs (50). Tests see every step with 0 and 0.
    static void SetTimingForTesting(qint64 delayMs, qint64 intervalMs);

private:
    void Show();
    void LetWindowRepaint();

    TfrmMain* FWindow;
    QString FMessage;
    int FSteps;
    int FStep = 0;
    bool FCancellable;
    bool FWasBusy;
    bool FShown = false;
    QElapsedTimer FClock;
    qint64 FLastRepaint = 0;
};

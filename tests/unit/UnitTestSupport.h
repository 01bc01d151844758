// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers shared by the unit tests: steps run in a child process (as the
// unprivileged user, or on a small disk of their own), and the processor
// time this thread spent, for tests that compare the cost of two input sizes.
#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>
#include <string>
#include <sys/types.h>

constexpr uid_t NobodyId = 65534;

// Runs fn in a forked child and returns the text it reports; by convention
// empty means success. An exception or an abnormal end shows in the text.
std::string RunInChild(const std::function<std::string()>& fn);

// Drops root to "nobody" in this process (meant for a child); true when done
// or when there is no root to drop.
bool BecomeNobody();

// Root passes every permission check, so tests of permission bits would pass
// for the wrong reason: fn runs in a child that has become "nobody".
std::string AsNobody(const std::function<std::string()>& fn);

// Mounts a tmpfs of `options` at mountPoint in a mount namespace of a child
// process, so the mount goes away with the child whatever happens, and runs
// fn there. Without root, a user namespace grants the right to mount where
// the system allows those. "SKIP: why" when no mount is possible.
std::string WithSmallDisk(const QString& mountPoint, const char* options,
                          const std::function<std::string()>& fn);

// Processor time of the calling thread, in nanoseconds. Unlike the clock on
// the wall it does not run while other processes have the processor.
qint64 ThreadCpuNanos();

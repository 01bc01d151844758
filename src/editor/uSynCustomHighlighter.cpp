// SPDX-License-Identifier: GPL-3.0-or-later
// The class is all in its header; this file gives it a home for its
// meta-object code.
#include "editor/uSynCustomHighlighter.h"

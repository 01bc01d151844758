// SPDX-License-Identifier: GPL-3.0-or-later
#include "i18n/uLanguages.h"

QString CurrentLanguage;

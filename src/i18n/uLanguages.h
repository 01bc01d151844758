// SPDX-License-Identifier: GPL-3.0-or-later
// The interface language in effect.
#pragma once

#include <QString>

// Code of the language whose catalog is in effect ("de", "fr"); empty for the
// built-in English texts.
extern QString CurrentLanguage;

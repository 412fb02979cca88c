/*
 * Defines the platform log category, which drops debug messages unless enabled.
 */
#include "platformlog.h"

Q_LOGGING_CATEGORY(lcPlatform, "vevez.platform", QtInfoMsg)

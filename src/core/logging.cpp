/*
 * Defines the subsystem logging categories; each shows info-level messages and above by default.
 */
#include "logging.h"

Q_LOGGING_CATEGORY(lcCore, "vevez.core", QtInfoMsg)
Q_LOGGING_CATEGORY(lcApp, "vevez.app", QtInfoMsg)
Q_LOGGING_CATEGORY(lcCatalogue, "vevez.catalogue", QtInfoMsg)
Q_LOGGING_CATEGORY(lcBrowse, "vevez.browse", QtInfoMsg)

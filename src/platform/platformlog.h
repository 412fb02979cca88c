#pragma once

#include <QLoggingCategory>

// The platform layer's own category (it depends on nothing of ours), also the one the
// image libraries' own messages are routed into.
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)

/*
 * Resolves a symbol from a module library loaded on demand, trying the copy beside the executable
 * before the build-time path.
 */
#include "modules.h"

#include <QCoreApplication>
#include <QLibrary>

namespace vevez {

void* ModuleSymbol(const char* name, const char* built, const char* symbol)
{
    // QLibrary adds the platform's suffix to the bare name.
    const QStringList places{QCoreApplication::applicationDirPath() + QStringLiteral("/lib") +
                                 QLatin1String(name),
                             QString::fromUtf8(built)};
    for (const QString& place : places) {
        QLibrary module(place);
        if (QFunctionPointer found = module.resolve(symbol))
            return reinterpret_cast<void*>(found);
    }
    return nullptr;
}

} // namespace vevez

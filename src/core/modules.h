#pragma once

// The program's own modules (libvevez-*.so), loaded the first time they are needed so
// that the libraries they bring stay out of every start.

namespace vevez {

// The address of `symbol` in the module `name` ("vevez-webview"), found beside the
// program or else at `built` (the module as the build made it, for runs whose program
// lives elsewhere: tests); null when neither can be loaded. The module stays loaded.
void* ModuleSymbol(const char* name, const char* built, const char* symbol);

template <typename Function>
Function ModuleFunction(const char* name, const char* built, const char* symbol)
{
    return reinterpret_cast<Function>(ModuleSymbol(name, built, symbol));
}

} // namespace vevez

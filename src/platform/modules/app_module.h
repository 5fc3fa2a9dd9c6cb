#pragma once

#include "platform/result.h"

#include <QString>
#include <QtGlobal>

// Back-ends that pull in large libraries (the calendar server's clients, the camera's media
// stack) are shared libraries of their own, installed beside the app and loaded the first time
// a page needs them, so start-up maps only what the notch itself uses.
namespace AppModule {

// An entry point found in a module.
struct Symbol
{
    QFunctionPointer address = nullptr;
};

// The folder the app's modules were installed in, found from the running binary's folder as
// the data folder is (the build tree stages the same layout). Needs the application object.
[[nodiscard]] QString dir();

// The address of `symbol` in the module file at `path`, loading it once; the module
// stays loaded for the run. A missing file, a library that fails to load (a dependency not
// installed) or a missing symbol is an error of one line.
[[nodiscard]] Result<Symbol> resolveAt(const QString &path, const char *symbol);

} // namespace AppModule

#pragma once

#include <QString>

namespace testenv {

// The private root every test process runs in: HOME and the XDG folders point below it,
// so no test can touch the user's real files.
[[nodiscard]] QString root();

// Sets HOME, XDG_* and XDG_RUNTIME_DIR to fresh folders below a new temporary root.
// Called once by the test main before the application object exists.
void isolate();

// A fresh empty folder below the root, unique per call.
[[nodiscard]] QString freshDir(const QString &hint = QStringLiteral("dir"));

// Writes bytes to a file, creating parent folders.
void writeFile(const QString &path, const QByteArray &bytes);
[[nodiscard]] QByteArray readFile(const QString &path);

} // namespace testenv

#pragma once

class QDropEvent;

// Files dropped on the app are kept where they are and only pointed to, so every drop is
// answered as a copy, whatever the source proposes: a source told "move" may delete the file.
namespace FileDrops {

// Accepts the drag's enter, move or drop as a copy. A source that does not offer a copy is
// refused: there is nothing else the app may answer it. Whether it was accepted.
bool acceptAsCopy(QDropEvent *event);

} // namespace FileDrops

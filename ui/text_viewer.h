#pragma once

class QString;

namespace pelarion {

// Opens a text file in the desktop's viewer for plain text (xdg-open, which picks the user's default
// application for the file's type), without waiting for it. The opener is looked up only in the
// absolute folders of PATH, so a program lying in the current directory is never started.
// Returns false when no opener was found or it could not be started.
bool OpenInTextViewer(const QString& filePath);

} // namespace pelarion

#pragma once

#include <functional>

class QObject;
class QString;

namespace pelarion {

// Opens a text file in the desktop's viewer for plain text (xdg-open, which picks the user's default
// application for the file's type), without waiting for it. The opener is looked up only in the
// absolute folders of PATH, so a program lying in the current directory is never started.
//
// onFailure is called once, on context's thread and only while context lives, when the opener is not
// found, cannot be started, ends with a non-zero exit code (no application for text files, say) or
// crashes; never from within this call, so the caller may act on it without care for what it is doing.
// Returns false when the opener was not found or not started (onFailure is then already queued).
// The opener runs as a child of context: xdg-open may wait for the viewer it started, and should context
// go first, xdg-open is stopped (not the viewer) and reaped.
bool OpenInTextViewer(const QString& filePath, QObject* context, std::function<void()> onFailure);

// The same without a report of failure: xdg-open runs detached, and false means only that it was not
// found or not started.
bool OpenInTextViewer(const QString& filePath);

} // namespace pelarion

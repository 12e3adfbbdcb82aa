#pragma once

#include <functional>

class QObject;
class QString;

namespace pelarion::ui {

// Opens a text file in the desktop's viewer for plain text (xdg-open, which picks the user's default
// application for the file's type), without waiting for it. The opener is looked up only in the
// absolute folders of PATH, so a program lying in the current directory is never started.
//
// onFailure is called at most once, from context's event loop and only while context lives, when the
// opener is not found, cannot be started, exits with a non-zero code (no application for text files, for
// instance) or crashes. It is never called from within this function, so the caller may show a message
// box from it. Returns false when the opener was not found or not started; onFailure is then already
// queued. context must not be null, and this is called on its thread.
//
// xdg-open runs as a child of context and is reaped when it ends; it may wait for the viewer it started.
// Should context be destroyed first, xdg-open is stopped without a report (the viewer goes on).
bool openInTextViewer(const QString& filePath, QObject* context, std::function<void()> onFailure);

// The same without a report: xdg-open runs detached, and false says only that it was not found or could
// not be started.
bool openInTextViewer(const QString& filePath);

} // namespace pelarion::ui

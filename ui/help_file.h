#pragma once

#include <QString>

namespace pelarion::ui {

// Where the help text Pelarion.txt lies, the first of:
//   <appFolder>/Pelarion.txt                    the build folder, or an install that keeps it there
//   <appFolder>/../share/pelarion/Pelarion.txt  an install tree, bin/ and share/ under one prefix
//   pelarion/Pelarion.txt in the data folders   XDG_DATA_HOME, then XDG_DATA_DIRS (/usr/local/share, ...)
// The first two are skipped when appFolder is not absolute, so the current folder is never searched.
// Returns the cleaned absolute path, or an empty string when there is no such file.
QString findHelpFile(const QString& appFolder);

} // namespace pelarion::ui

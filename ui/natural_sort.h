#pragma once

#include <QString>
#include <QStringList>

namespace pelarion::ui {

// The order in which a file manager lists names: letters without regard to case, runs of digits by
// their value ("take2" before "take10"). Names that differ only in case or in leading zeros still get
// a fixed order, so that a listing never depends on the order the system returned it in.
bool naturalLess(const QString& a, const QString& b);

void sortNaturally(QStringList& names);

} // namespace pelarion::ui

#include "natural_sort.h"

#include <algorithm>

namespace pelarion::ui {

namespace {

bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Compares the runs of digits a[ia..ea) and b[ib..eb) by value: without leading zeros, the longer run is
// the larger number, and runs of one length compare digit by digit.
int compareNumbers(const QString& a, qsizetype ia, qsizetype ea, const QString& b, qsizetype ib,
                   qsizetype eb) {
    while (ia < ea - 1 && a[ia] == QLatin1Char('0')) {
        ++ia;
    }
    while (ib < eb - 1 && b[ib] == QLatin1Char('0')) {
        ++ib;
    }
    if (ea - ia != eb - ib) {
        return ea - ia < eb - ib ? -1 : 1;
    }
    for (; ia < ea; ++ia, ++ib) {
        if (a[ia] != b[ib]) {
            return a[ia] < b[ib] ? -1 : 1;
        }
    }
    return 0;
}

int naturalCompare(const QString& a, const QString& b) {
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            qsizetype ei = i;
            qsizetype ej = j;
            while (ei < a.size() && isDigit(a[ei])) {
                ++ei;
            }
            while (ej < b.size() && isDigit(b[ej])) {
                ++ej;
            }
            if (const int byValue = compareNumbers(a, i, ei, b, j, ej); byValue != 0) {
                return byValue;
            }
            i = ei;
            j = ej;
            continue;
        }
        const QChar ca = a[i].toCaseFolded();
        const QChar cb = b[j].toCaseFolded();
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size()) {
        return i < a.size() ? 1 : -1;
    }
    // Equal but for case or leading zeros: the plain comparison decides.
    return QString::compare(a, b, Qt::CaseSensitive);
}

} // namespace

bool naturalLess(const QString& a, const QString& b) {
    return naturalCompare(a, b) < 0;
}

void sortNaturally(QStringList& names) {
    std::sort(names.begin(), names.end(), naturalLess);
}

} // namespace pelarion::ui

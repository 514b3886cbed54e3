/*
 * Joins a group title to a caption that has lost its trailing colon, outer spaces and capitals.
 */
#include "app/ui/AccessibleNames.h"

#include <QRegularExpression>

namespace lumavid {

QString GroupedName(const QString& group, const QString& caption) {
    static const QRegularExpression colon(QStringLiteral("\\s*:\\s*$"));
    QString side = caption;
    return group + ' ' + side.remove(colon).trimmed().toLower();
}

} // namespace lumavid

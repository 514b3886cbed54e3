#include "AccessibilityAudit.h"

#include <QMap>
#include <QWidget>
#include <functional>

namespace lumavid::test {

bool IsControlRole(QAccessible::Role role) {
    switch (role) {
    case QAccessible::Button:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::List:
    case QAccessible::Table:
    case QAccessible::Tree:
        return true;
    default:
        return false;
    }
}

namespace {

// The roles whose value is what the control holds (a list box's item, a field's text); a table
// gives its name as its value.
bool HoldsValue(QAccessible::Role role) {
    return role == QAccessible::ComboBox || role == QAccessible::EditableText ||
           role == QAccessible::SpinBox || role == QAccessible::Slider;
}

QString Where(QAccessibleInterface& node, const QString& path) {
    QObject* object = node.object();
    if (!object) return path;
    return QStringLiteral("%1 %2").arg(object->metaObject()->className(), object->objectName());
}

} // namespace

std::vector<TAccessibleControl> ShownAccessibleControls(QWidget& window) {
    std::vector<TAccessibleControl> controls;
    const std::function<void(QAccessibleInterface*, const QString&, int)> walk =
        [&](QAccessibleInterface* node, const QString& path, int depth) {
            if (!node || !node->isValid() || node->state().invisible || depth > 64) return;
            if (IsControlRole(node->role()))
                controls.push_back({node->role(), node->text(QAccessible::Name).trimmed(),
                                    node->text(QAccessible::Value).trimmed(),
                                    Where(*node, path)});
            for (int i = 0; i < node->childCount(); ++i)
                walk(node->child(i), path + '/' + QString::number(i), depth + 1);
        };
    walk(QAccessible::queryAccessibleInterface(&window), "", 0);
    return controls;
}

QStringList NamingFaults(QWidget& window) {
    QStringList faults;
    QMap<QPair<int, QString>, QStringList> byRoleAndName;
    for (const TAccessibleControl& control : ShownAccessibleControls(window)) {
        const QString seen = QStringLiteral("%1 (role %2, value \"%3\")")
                                 .arg(control.Where)
                                 .arg(int(control.Role), 0, 16)
                                 .arg(control.Value);
        if (control.Name.isEmpty())
            faults << "no name: " + seen;
        else if (HoldsValue(control.Role) && control.Name == control.Value)
            faults << "named by its value: " + seen;
        else
            byRoleAndName[{int(control.Role), control.Name}] << seen;
    }
    for (auto shared = byRoleAndName.cbegin(); shared != byRoleAndName.cend(); ++shared)
        if (shared->size() > 1)
            faults << QStringLiteral("one name \"%1\": ").arg(shared.key().second) +
                          shared->join(", ");
    return faults;
}

} // namespace lumavid::test

/*
 * Checks a window through its accessibility tree: WalkShown hands each shown node to a visitor,
 * and the public functions use it to collect controls, find one node or list captions without a
 * control. NamingFaults works on the list from ShownAccessibleControls. Only what is shown at the
 * time of the call is seen, so a window with pages has to be checked page by page.
 */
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
    // Static text ends here too, so a caption related only to another text still counts as
    // unlinked.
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
    // Without an object there is no class or name to give, so the child indexes serve: "/0/2" is
    // the third child of the window's first child.
    if (!object) return path;
    const auto* widget = qobject_cast<QWidget*>(object);
    return QStringLiteral("%1 %2 (tip \"%3\")")
        .arg(object->metaObject()->className(), object->objectName(),
             widget ? widget->toolTip() : QString());
}

// Calls visit with each shown node under window and its path, depth first; the invisible are
// left out with everything under them.
void WalkShown(QWidget& window,
               const std::function<void(QAccessibleInterface&, const QString& path)>& visit) {
    const std::function<void(QAccessibleInterface*, const QString&, int)> walk =
        [&](QAccessibleInterface* node, const QString& path, int depth) {
            // The depth limit ends the recursion even if a tree leads back into itself; nodes more
            // than 64 levels below the window are left out.
            if (!node || !node->isValid() || node->state().invisible || depth > 64) return;
            visit(*node, path);
            for (int i = 0; i < node->childCount(); ++i)
                walk(node->child(i), path + '/' + QString::number(i), depth + 1);
        };
    walk(QAccessible::queryAccessibleInterface(&window), "", 0);
}

} // namespace

std::vector<TAccessibleControl> ShownAccessibleControls(QWidget& window) {
    std::vector<TAccessibleControl> controls;
    WalkShown(window, [&](QAccessibleInterface& node, const QString& path) {
        // Names and values are trimmed, so a name of blanks alone counts as empty in NamingFaults.
        if (IsControlRole(node.role()))
            controls.push_back({node.role(), node.text(QAccessible::Name).trimmed(),
                                node.text(QAccessible::Value).trimmed(), Where(node, path)});
    });
    return controls;
}

QAccessibleInterface* FindAccessible(QWidget& window, QAccessible::Role role, const QString& name) {
    QAccessibleInterface* found = nullptr;
    WalkShown(window, [&](QAccessibleInterface& node, const QString&) {
        // The walk cannot be stopped early, so the test of found keeps the first match in
        // depth-first order. The name is compared untrimmed. The interface stays Qt's; the caller
        // must not delete it.
        if (!found && node.role() == role && node.text(QAccessible::Name) == name) found = &node;
    });
    return found;
}

QStringList UnlinkedCaptions(QWidget& window) {
    QStringList unlinked;
    WalkShown(window, [&](QAccessibleInterface& node, const QString& path) {
        const QString text = node.text(QAccessible::Name).trimmed();
        if (node.role() != QAccessible::StaticText || !text.endsWith(':')) return;
        // One related control is enough; a relation to a panel or a null interface does not count.
        bool linked = false;
        for (const auto& [control, relation] : node.relations(QAccessible::Labelled))
            linked = linked || (control && IsControlRole(control->role()));
        if (!linked) unlinked << QStringLiteral("\"%1\" (%2)").arg(text, Where(node, path));
    });
    return unlinked;
}

QStringList NamingFaults(QWidget& window) {
    QStringList faults;
    // Keyed by role and name together, so a button and a check box may both be called "Crop", but
    // two buttons may not.
    QMap<QPair<int, QString>, QStringList> byRoleAndName;
    for (const TAccessibleControl& control : ShownAccessibleControls(window)) {
        const QString seen = QStringLiteral("%1 (role %2, value \"%3\")")
                                 .arg(control.Where)
                                 .arg(int(control.Role), 0, 16)
                                 .arg(control.Value);
        // Tested first, since an unnamed empty field would otherwise equal its empty value and be
        // reported as named by it. Only controls that pass both tests are compared with others, so
        // a control is listed under one kind of fault.
        if (control.Name.isEmpty())
            faults << "no name: " + seen;
        else if (HoldsValue(control.Role) && control.Name == control.Value)
            faults << "named by its value: " + seen;
        else
            byRoleAndName[{int(control.Role), control.Name}] << seen;
    }
    // The map is sorted by its key, so shared names follow the faults above in order of role and
    // then name, one entry for each group.
    for (auto shared = byRoleAndName.cbegin(); shared != byRoleAndName.cend(); ++shared)
        if (shared->size() > 1)
            faults << QStringLiteral("one name \"%1\": ").arg(shared.key().second) +
                          shared->join(", ");
    return faults;
}

} // namespace lumavid::test

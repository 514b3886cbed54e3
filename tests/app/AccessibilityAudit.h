#pragma once

// What a screen reader meets in a window: the accessibility tree walked from the window's own
// interface down through its children, as assistive tools walk it (not the widget tree).

#include <QAccessible>
#include <QString>
#include <QStringList>
#include <vector>

class QWidget;

namespace lumavid::test {

// A shown control of the tree, as it is read out.
struct TAccessibleControl {
    QAccessible::Role Role;
    QString Name;
    QString Value;
    QString Where; // the widget's class and object name, or the path of the node in the tree
};

// The roles of the controls a person uses or reads as a whole (lists and tables included;
// labels, panels and cells are not counted).
bool IsControlRole(QAccessible::Role role);

// The shown controls under window (the invisible are left out with everything under them).
std::vector<TAccessibleControl> ShownAccessibleControls(QWidget& window);

// The first shown node under window of the role and name; nullptr when there is none.
QAccessibleInterface* FindAccessible(QWidget& window, QAccessible::Role role, const QString& name);

// The shown captions of window (texts ending in ':') that label no control, as a screen reader
// finds the link: the caption's "labelled" relation.
QStringList UnlinkedCaptions(QWidget& window);

// The controls of window whose name is empty, is shared with another shown control of the same
// role, or is only the control's current value (a list box named by its item, a field by its
// text), each described on a line of its own.
QStringList NamingFaults(QWidget& window);

} // namespace lumavid::test

/*
 * Gives QComboBox widgets an accessibility interface that keeps the name apart from the value. The
 * factory answers for that class name and returns null for others, which leaves them to Qt's other
 * factories. The interface takes its widget children from the base class and adds the item view as
 * one extra child at the end, so childCount, child and indexOfChild must agree on that index.
 */
#include "app/ui/ComboBoxAccessible.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>

namespace lumavid {

namespace {

// A drop-down list: named as any other control, its value the current item; its children are its
// own widgets (the field of an editable list) and the list of items while it is shown.
class TComboBoxAccessible : public QAccessibleWidget {
public:
    explicit TComboBoxAccessible(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QString text(QAccessible::Text kind) const override {
        if (kind != QAccessible::Value) return QAccessibleWidget::text(kind);
        // An editable list reports the text in its field, which may match no item.
        return Box()->isEditable() && Box()->lineEdit() ? Box()->lineEdit()->text()
                                                        : Box()->currentText();
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = Box()->view()->isVisible();
        state.editable = Box()->isEditable();
        return state;
    }

    int childCount() const override { return QAccessibleWidget::childCount() + 1; }

    QAccessibleInterface* child(int index) const override {
        // With two children in the base class, indexes 0 and 1 go there and index 2 is the item
        // view.
        if (index == QAccessibleWidget::childCount())
            return QAccessible::queryAccessibleInterface(Box()->view());
        return QAccessibleWidget::child(index);
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        if (child && child->object() == Box()->view()) return QAccessibleWidget::childCount();
        return QAccessibleWidget::indexOfChild(child);
    }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }

    void doAction(const QString& action) override {
        if (action == showMenuAction() || action == pressAction()) Box()->showPopup();
    }

private:
    // The cast holds because the constructor accepts only a QComboBox.
    QComboBox* Box() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* ComboBoxFactory(const QString& className, QObject* object) {
    // Qt repeats the query with the base class names, so a class derived from QComboBox is served
    // here too unless another factory answers first.
    if (className != QLatin1String("QComboBox") || !object || !object->isWidgetType())
        return nullptr;
    return new TComboBoxAccessible(static_cast<QComboBox*>(object));
}

} // namespace

void InstallComboBoxAccessible() {
    QAccessible::installFactory(ComboBoxFactory);
}

} // namespace lumavid

// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/accessnames.h"
#include "ui_Unit1.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

namespace linkwerk::app {

namespace {

// Tab visits both mode buttons, so they are not auto-exclusive, and Qt then reports them
// as check boxes. They exclude each other all the same: to assistive technology they are
// radio buttons, checkable, and pressing one checks it.
class ModeButtonAccessible final : public QAccessibleWidget {
public:
    explicit ModeButtonAccessible(QRadioButton* button)
        : QAccessibleWidget(button, QAccessible::RadioButton) {}

    QString text(QAccessible::Text t) const override {
        QString s = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && s.isEmpty())
            s = button()->text().remove(u'&');
        return s;
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = button()->isChecked();
        return s;
    }
    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action == pressAction() || action == toggleAction())
            button()->click();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    QRadioButton* button() const { return static_cast<QRadioButton*>(widget()); }
};

// On Linux Qt names a combo box by its value ("*.mp3", "/") and leaves the label to a
// relation, which screen readers then pass over: here the name says what the box is, and
// the value what it holds. The box opens its list as an action, as Qt's own does.
class NamedComboAccessible final : public QAccessibleWidget {
public:
    explicit NamedComboAccessible(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {
        addControllingSignal(QStringLiteral("currentIndexChanged(int)"));
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return combo()->currentText();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = combo()->isEditable();
        s.expandable = true;
        s.expanded = combo()->view()->isVisible();
        return s;
    }
    QStringList actionNames() const override {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action == showMenuAction() || action == pressAction())
            combo()->showPopup();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    QComboBox* combo() const { return static_cast<QComboBox*>(widget()); }
};

// By the layout's names, which no other control of the program bears: the interfaces are
// asked for while the window is being built, before any property could be set.
QAccessibleInterface* ownInterfaces(const QString&, QObject* object) {
    const QString name = object->objectName();
    if (auto* button = qobject_cast<QRadioButton*>(object);
        button != nullptr && (name == u"RadioButton1" || name == u"RadioButton2"))
        return new ModeButtonAccessible(button);
    if (auto* box = qobject_cast<QComboBox*>(object);
        box != nullptr && (name == u"ComboBox1" || name == u"DriveComboBox1"))
        return new NamedComboAccessible(box);
    return nullptr;
}

} // namespace

void installAccessibleInterfaces() {
    static const bool installed = [] {
        QAccessible::installFactory(ownInterfaces);
        return true;
    }();
    (void)installed;
}

void nameControls(Ui::TForm1& ui) {

    // The labels name their fields, and Alt with their underlined letter would go there.
    ui.Label1->setBuddy(ui.ComboBox1);
    ui.Label2->setBuddy(ui.EditHomeUrl);
    // A combo box would be named by its value ("*.mp3", "/"), the others by nothing.
    ui.ComboBox1->setAccessibleName(QStringLiteral("Filter"));
    ui.ComboBox1->lineEdit()->setAccessibleName(QStringLiteral("Filter"));
    ui.EditHomeUrl->setAccessibleName(QStringLiteral("Home URL"));
    ui.DriveComboBox1->setAccessibleName(QStringLiteral("Laufwerk"));
    ui.DirectoryListBox1->setAccessibleName(QStringLiteral("Ordner"));
    ui.ListBox1->setAccessibleName(QStringLiteral("Dateiliste"));
    ui.Memo1->setAccessibleName(QStringLiteral("HTML-Body (Kopf)"));
    ui.Memo3->setAccessibleName(QStringLiteral("HTML - Edit (Link-Vorlage)"));
    ui.Memo2->setAccessibleName(QStringLiteral("HTML- End (Ende)"));
    ui.Label6->setAccessibleName(QStringLiteral("Ausgabeziel"));
    // What the six picture buttons do, when the pointer rests on them.
    const std::pair<QToolButton*, const char*> pictures[] = {
        {ui.SpeedButton1, "Kopf laden"},    {ui.SpeedButton2, "Kopf speichern"},
        {ui.SpeedButton3, "Vorlage laden"}, {ui.SpeedButton4, "Vorlage speichern"},
        {ui.SpeedButton6, "Ende laden"},    {ui.SpeedButton5, "Ende speichern"},
    };
    for (const auto& [button, tip] : pictures)
        button->setToolTip(QString::fromUtf8(tip));
}

} // namespace linkwerk::app

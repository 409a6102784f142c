#include "ui/shell/Accessibility.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

bool isInput(const QWidget *widget)
{
    return qobject_cast<const QComboBox *>(widget) || qobject_cast<const QLineEdit *>(widget)
           || qobject_cast<const QAbstractSpinBox *>(widget) || qobject_cast<const QAbstractItemView *>(widget)
           || qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QTextEdit *>(widget);
}

// The input a label stands for: its buddy, or the first input inside the
// row its buddy is.
QWidget *labelledInput(QWidget *buddy)
{
    if (isInput(buddy))
        return buddy;
    for (QWidget *child : buddy->findChildren<QWidget *>()) {
        if (isInput(child))
            return child;
    }
    return nullptr;
}

// Qt finds a label of the same parent that has the input as its buddy.
bool qtFindsTheLabel(const QWidget *input, const QLabel *label)
{
    return label->buddy() == input && label->parentWidget() == input->parentWidget();
}

} // namespace

void NameInputsAfterLabels(QWidget *window)
{
    for (QLabel *label : window->findChildren<QLabel *>()) {
        if (!label->buddy())
            continue;
        QWidget *input = labelledInput(label->buddy());
        if (!input || !input->accessibleName().isEmpty() || qtFindsTheLabel(input, label))
            continue;
        QString name = label->text();
        name.remove(QLatin1Char('&'));
        input->setAccessibleName(name.trimmed());
    }
}

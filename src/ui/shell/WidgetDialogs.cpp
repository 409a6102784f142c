#include "shell/WidgetDialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {
QMessageBox::Icon boxIcon(Dialogs::Icon icon)
{
    switch (icon) {
    case Dialogs::Icon::Information: return QMessageBox::Information;
    case Dialogs::Icon::Warning: return QMessageBox::Warning;
    case Dialogs::Icon::Critical: return QMessageBox::Critical;
    case Dialogs::Icon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}
} // namespace

void WidgetDialogs::message(Icon icon, const QString &title, const QString &text, QWidget *parent)
{
    QMessageBox box(boxIcon(icon), title, text, QMessageBox::Ok, parent);
    // Messages carry shop answers and scanned texts: never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool WidgetDialogs::question(Icon icon, const QString &title, const QString &text, QWidget *parent)
{
    QMessageBox box(boxIcon(icon), title, text, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    QPushButton *yes = box.addButton(QStringLiteral("Ja"), QMessageBox::YesRole);
    box.addButton(QStringLiteral("Nein"), QMessageBox::NoRole);
    box.exec();
    return box.clickedButton() == yes;
}

QString WidgetDialogs::pickFolder(const QString &title, const QString &start, QWidget *parent)
{
    return QFileDialog::getExistingDirectory(parent, title, start);
}

QString WidgetDialogs::pickFile(const QString &title, const QString &start, const QString &filter,
                                QWidget *parent)
{
    return QFileDialog::getOpenFileName(parent, title, start, filter);
}

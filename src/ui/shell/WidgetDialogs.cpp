#include "ui/shell/WidgetDialogs.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QWindow>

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

// While it lives, keys for BOX (or a button in it) are dropped until
// WidgetDialogs::KeyPause has passed since it was made.
class EarlyKeysDrop : public QObject
{
public:
    EarlyKeysDrop(QMessageBox &box, const std::function<qint64()> &clock)
        : m_box(box), m_clock(clock ? clock : [] { return QDateTime::currentMSecsSinceEpoch(); }), m_from(m_clock())
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~EarlyKeysDrop() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride &&
            type != QEvent::Shortcut)
            return false;
        const auto *widget = qobject_cast<const QWidget *>(watched);
        const bool inBox = watched == m_box.windowHandle() || (widget && widget->window() == &m_box);
        return inBox && m_clock() - m_from < WidgetDialogs::KeyPause;
    }

private:
    QMessageBox &m_box;
    std::function<qint64()> m_clock;
    qint64 m_from;
};

} // namespace

void WidgetDialogs::message(Icon icon, const QString &title, const QString &text, QWidget *parent)
{
    QMessageBox box(boxIcon(icon), title, text, QMessageBox::Ok, parent);
    // Messages carry shop answers and scanned texts: never read as markup.
    box.setTextFormat(Qt::PlainText);
    const EarlyKeysDrop early(box, clock);
    box.exec();
}

bool WidgetDialogs::messageWithAction(Icon icon, const QString &title, const QString &text, const QString &action,
                                      QWidget *parent)
{
    QMessageBox box(boxIcon(icon), title, text, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    QPushButton *act = box.addButton(action, QMessageBox::ActionRole);
    QPushButton *ok = box.addButton(QMessageBox::Ok);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    const EarlyKeysDrop early(box, clock);
    box.exec();
    return box.clickedButton() == act;
}

bool WidgetDialogs::question(Icon icon, const QString &title, const QString &text, QWidget *parent)
{
    QMessageBox box(boxIcon(icon), title, text, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    QPushButton *yes = box.addButton(QStringLiteral("&Ja"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(QStringLiteral("&Nein"), QMessageBox::NoRole);
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    const EarlyKeysDrop early(box, clock);
    box.exec();
    return box.clickedButton() == yes;
}

Dialogs::Choice WidgetDialogs::questionWithCancel(Icon icon, const QString &title, const QString &text,
                                                  QWidget *parent)
{
    QMessageBox box(boxIcon(icon), title, text, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    QPushButton *yes = box.addButton(QStringLiteral("&Ja"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(QStringLiteral("&Nein"), QMessageBox::NoRole);
    QPushButton *cancel = box.addButton(QStringLiteral("&Abbrechen"), QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    const EarlyKeysDrop early(box, clock);
    box.exec();
    if (box.clickedButton() == yes)
        return Choice::Yes;
    if (box.clickedButton() == no)
        return Choice::No;
    return Choice::Cancel;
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

/*
 * Implements the message, question and file-pick dialogs on Qt widgets. Every message box shows
 * its text as plain text. Through EarlyKeysDrop, each box also ignores keys for KeyPause after it
 * opens, so a keystroke typed just before it appeared cannot answer it. message, question and
 * questionWithCancel hold a FocusReturn across the modal exec, which reactivates the earlier
 * window and its focused control afterwards. The pickers use Qt's own file dialog behind a proxy
 * that reformats the modification-date column.
 */
#include "ui/shell/WidgetDialogs.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWindow>

namespace {
// A value outside the four cases falls through to NoIcon.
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
    // Without a clock the wall clock in milliseconds is used. The start time is read once, here,
    // just before exec in each caller.
    EarlyKeysDrop(QMessageBox &box, const std::function<qint64()> &clock)
        : m_box(box), m_clock(clock ? clock : [] { return QDateTime::currentMSecsSinceEpoch(); }), m_from(m_clock())
    {
        // An application-wide filter sees key events before any widget of the box, including its
        // buttons, gets them.
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~EarlyKeysDrop() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        // Shortcut events are dropped too, so accelerators such as &Ja cannot fire during the
        // pause.
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride &&
            type != QEvent::Shortcut)
            return false;
        const auto *widget = qobject_cast<const QWidget *>(watched);
        // Only keys addressed to the box's native window or to a widget inside the box count. An
        // event at m_from + KeyPause − 1 ms is dropped, while one at m_from + KeyPause passes.
        const bool inBox = watched == m_box.windowHandle() || (widget && widget->window() == &m_box);
        return inBox && m_clock() - m_from < WidgetDialogs::KeyPause;
    }

private:
    QMessageBox &m_box;
    std::function<qint64()> m_clock;
    qint64 m_from;
};

// While it lives nothing; when it goes, the window that was active before
// a box is active again with the control that had the focus, so the user
// goes on where the question came.
class FocusReturn
{
public:
    // Both are captured before the dialog opens and becomes the active window itself.
    FocusReturn() : m_window(QApplication::activeWindow()), m_focus(QApplication::focusWidget()) {}
    ~FocusReturn()
    {
        // The QPointer is null if that window was deleted meanwhile, and a hidden window is not
        // brought back.
        if (!m_window || !m_window->isVisible())
            return;
        m_window->activateWindow();
        // Focus returns only to a control that is still in that window and is visible and enabled.
        if (m_focus && m_focus->window() == m_window && m_focus->isVisible() && m_focus->isEnabled())
            m_focus->setFocus(Qt::OtherFocusReason);
    }
    FocusReturn(const FocusReturn &) = delete;
    FocusReturn &operator=(const FocusReturn &) = delete;

private:
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_focus;
};

// The pickers' "Änderungsdatum" column in the German form ("14.12.26 00:07")
// whatever language the system runs in; the file system model writes it in
// the system's.
class GermanDates : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        // Column 3 is the file model's modification date. It is formatted with the default
        // QLocale's short format, while other columns and roles pass through unchanged.
        if (role == Qt::DisplayRole && index.column() == 3) {
            // If the source is not a file system model, the date stays as the source gives it.
            if (const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel()))
                return QLocale().toString(files->lastModified(mapToSource(index)), QLocale::ShortFormat);
        }
        return QIdentityProxyModel::data(index, role);
    }
};

// Qt's own picker (German texts and dates) rather than the desktop's, whose
// language follows the system's.
enum class Pick { Folder, File, SaveFile };

QString pick(QWidget *parent, const QString &title, const QString &start, const QString &filter, Pick what)
{
    QFileDialog dialog(parent, title, start, filter);
    // A proxy model takes effect only in Qt's non-native dialog.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Parented to the dialog, the proxy is deleted with it.
    dialog.setProxyModel(new GermanDates(&dialog));
    if (what == Pick::SaveFile) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
    } else if (what == Pick::Folder) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
    } else {
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    // Declared before exec, so its destructor restores focus after the dialog closes on both
    // return paths.
    const FocusReturn back;
    // Cancelling gives an empty, null QString.
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    // value(0) yields an empty string rather than failing if the selection is empty.
    return dialog.selectedFiles().value(0);
}

} // namespace

void WidgetDialogs::message(Icon icon, const QString &title, const QString &text, QWidget *parent)
{
    QMessageBox box(boxIcon(icon), title, text, QMessageBox::Ok, parent);
    // Messages carry shop answers and scanned texts: never read as markup.
    box.setTextFormat(Qt::PlainText);
    const FocusReturn back;
    // Constructed after FocusReturn, so it is destroyed first and the key filter is gone before
    // focus is restored.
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
    // Ok is both the default and the escape button, so Enter, Esc or closing the window never
    // trigger the action. Only choosing the action button returns true.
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
    // No is the default and the escape button, so Enter, Esc or closing the window all answer No.
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    const FocusReturn back;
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
    // Cancel is the default and the escape button, so any way out other than Ja or Nein returns
    // Choice::Cancel.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    const FocusReturn back;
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
    // Folder mode passes no filter and shows only directories.
    return pick(parent, title, start, QString(), Pick::Folder);
}

QString WidgetDialogs::pickFile(const QString &title, const QString &start, const QString &filter,
                                QWidget *parent)
{
    // Only an existing file can be accepted in this mode.
    return pick(parent, title, start, filter, Pick::File);
}

QString WidgetDialogs::pickSaveFile(const QString &title, const QString &start, const QString &filter,
                                    QWidget *parent)
{
    // Save mode accepts names of files that do not exist yet.
    return pick(parent, title, start, filter, Pick::SaveFile);
}

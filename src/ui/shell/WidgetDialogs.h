#pragma once

#include "core/app/Dialogs.h"

#include <QtGlobal>

#include <functional>

// The real thing on the desktop: QMessageBox and QFileDialog.
class WidgetDialogs : public Dialogs
{
public:
    void message(Icon icon, const QString &title, const QString &text, QWidget *parent) override;
    bool question(Icon icon, const QString &title, const QString &text, QWidget *parent) override;
    bool messageWithAction(Icon icon, const QString &title, const QString &text, const QString &action,
                           QWidget *parent) override;
    Choice questionWithCancel(Icon icon, const QString &title, const QString &text, QWidget *parent) override;
    QString pickFolder(const QString &title, const QString &start, QWidget *parent) override;
    QString pickFile(const QString &title, const QString &start, const QString &filter,
                     QWidget *parent) override;
    QString pickSaveFile(const QString &title, const QString &start, const QString &filter,
                         QWidget *parent) override;

    // Keys pressed in the first second of a message box or question are
    // dropped: a scanner that types like a keyboard ends every barcode with
    // Enter, and that Enter must not close a box nobody has read.
    static constexpr qint64 KeyPause = 1000;
    // Milliseconds of a steady clock; the system's when empty.
    std::function<qint64()> clock;
};

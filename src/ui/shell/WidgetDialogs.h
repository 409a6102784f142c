#pragma once

#include "app/Dialogs.h"

// The real thing on the desktop: QMessageBox and QFileDialog.
class WidgetDialogs : public Dialogs
{
public:
    void message(Icon icon, const QString &title, const QString &text, QWidget *parent) override;
    bool question(Icon icon, const QString &title, const QString &text, QWidget *parent) override;
    QString pickFolder(const QString &title, const QString &start, QWidget *parent) override;
    QString pickFile(const QString &title, const QString &start, const QString &filter,
                     QWidget *parent) override;
};

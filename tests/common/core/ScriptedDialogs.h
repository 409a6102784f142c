#pragma once

#include "core/app/Dialogs.h"

#include <QList>
#include <QStringList>

#include <functional>

// Records every message and question (icon, title, text) and answers from a
// script instead of opening a box.
class ScriptedDialogs : public Dialogs
{
public:
    struct Shown
    {
        Icon icon;
        QString title;
        QString text;
        bool question = false;
        QString action = {}; // the second button of a message ("Ordner öffnen"); "" for none
    };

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

    QList<Shown> shown;
    QList<bool> answers;         // answers to questions in order; "Nein" when used up
    QList<Choice> choices;       // answers to Ja/Nein/Abbrechen questions in order; "Abbrechen" when used up
    QList<bool> actions;         // whether a message's second button is chosen, in order; "OK" when used up
    QStringList picks;           // answers to pickers in order; cancelled when used up
    QList<QPair<QString, QString>> savePicks; // title and start of every picker of a file to write
    // Called after a message or question is recorded, while the code that
    // shows it still waits for the box: the moment to act as a user could.
    std::function<void()> whileShown;

    QStringList texts() const;
    bool contains(const QString &text) const { return texts().contains(text); }
    void clear() { shown.clear(); }
};

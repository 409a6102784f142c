#include "ScriptedDialogs.h"

void ScriptedDialogs::message(Icon icon, const QString &title, const QString &text, QWidget *)
{
    shown.append({icon, title, text, false});
    if (whileShown)
        whileShown();
}

bool ScriptedDialogs::messageWithAction(Icon icon, const QString &title, const QString &text, const QString &action,
                                        QWidget *)
{
    shown.append({icon, title, text, false, action});
    if (whileShown)
        whileShown();
    return actions.isEmpty() ? false : actions.takeFirst();
}

bool ScriptedDialogs::question(Icon icon, const QString &title, const QString &text, QWidget *)
{
    shown.append({icon, title, text, true});
    if (whileShown)
        whileShown();
    return answers.isEmpty() ? false : answers.takeFirst();
}

Dialogs::Choice ScriptedDialogs::questionWithCancel(Icon icon, const QString &title, const QString &text, QWidget *)
{
    shown.append({icon, title, text, true});
    if (whileShown)
        whileShown();
    return choices.isEmpty() ? Choice::Cancel : choices.takeFirst();
}

QString ScriptedDialogs::pickFolder(const QString &, const QString &, QWidget *)
{
    return picks.isEmpty() ? QString() : picks.takeFirst();
}

QString ScriptedDialogs::pickFile(const QString &, const QString &, const QString &, QWidget *)
{
    return picks.isEmpty() ? QString() : picks.takeFirst();
}

QString ScriptedDialogs::pickSaveFile(const QString &title, const QString &start, const QString &, QWidget *)
{
    savePicks.append({title, start});
    return picks.isEmpty() ? QString() : picks.takeFirst();
}

QStringList ScriptedDialogs::texts() const
{
    QStringList result;
    for (const Shown &s : shown)
        result << s.text;
    return result;
}

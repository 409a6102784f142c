#pragma once

#include <QString>
#include <QtGlobal>

class QWidget;

// Every message box, question and file picker of the program goes through
// this service, so tests can replace it by a scripted one that records what
// was shown and answers questions.
class Dialogs
{
public:
    enum class Icon { Information, Warning, Critical, Question };
    enum class Choice { Yes, No, Cancel };

    virtual ~Dialogs() = default;

    virtual void message(Icon icon, const QString &title, const QString &text,
                         QWidget *parent = nullptr) = 0;
    // Yes/No question; true for "Ja". Every question asks before something
    // is lost or sent, so "Nein" is the default button and Esc answers it.
    virtual bool question(Icon icon, const QString &title, const QString &text,
                          QWidget *parent = nullptr) = 0;
    // "Ja" / "Nein" / "Abbrechen"; "Abbrechen", which changes nothing, is
    // the default button and Esc answers it.
    virtual Choice questionWithCancel(Icon icon, const QString &title, const QString &text,
                                      QWidget *parent = nullptr) = 0;
    // A message with a second button ACTION ("Ordner öffnen") beside "OK",
    // which stays the default; true when the user chose ACTION.
    virtual bool messageWithAction(Icon icon, const QString &title, const QString &text, const QString &action,
                                   QWidget *parent = nullptr)
    {
        Q_UNUSED(action)
        message(icon, title, text, parent);
        return false;
    }
    // Folder and file pickers; an empty text when the user cancelled.
    virtual QString pickFolder(const QString &title, const QString &start,
                               QWidget *parent = nullptr) = 0;
    virtual QString pickFile(const QString &title, const QString &start, const QString &filter,
                             QWidget *parent = nullptr) = 0;
    // The name of a file to write (START: folder or suggested file); the
    // picker asks before an existing file is replaced.
    virtual QString pickSaveFile(const QString &title, const QString &start, const QString &filter,
                                 QWidget *parent = nullptr) = 0;
};

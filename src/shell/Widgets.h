#pragma once

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QString>
#include <QTextCursor>

// Gives a control its name; tests and screen readers find it by that name.
template <typename T>
T *named(T *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Appends TEXT and CR LF at the end of a protocol box (caret to the end, then
// insert) and scrolls to it. QPlainTextEdit keeps lines as blocks; the CR LF
// is kept so the box's text reads as the protocol file would.
inline void AppendLine(QPlainTextEdit *box, const QString &text)
{
    QTextCursor cursor = box->textCursor();
    cursor.movePosition(QTextCursor::End);
    box->setTextCursor(cursor);
    box->insertPlainText(text + QStringLiteral("\r\n"));
    box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
}

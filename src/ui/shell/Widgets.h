#pragma once

#include <QPlainTextEdit>
#include <QRegularExpression>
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

// A caption laid out with runs of blanks for a label of fixed width, as it
// reads in a layout that wraps by itself: a word broken by a hyphen before a
// run of blanks is whole again ("automa-           tisch" reads "automatisch"),
// a run of blanks before a dash puts that item on a line of its own, and any
// other run of blanks inside the text becomes one blank.
inline QString FlowingText(QString text)
{
    static const QRegularExpression brokenWord(QStringLiteral("(\\p{L})- {2,}(\\p{Ll})"));
    static const QRegularExpression nextItem(QStringLiteral(" {2,}(?=- )"));
    static const QRegularExpression run(QStringLiteral("(\\S) {2,}(?=\\S)"));
    text.replace(brokenWord, QStringLiteral("\\1\\2"));
    text.replace(nextItem, QStringLiteral("\n"));
    text.replace(run, QStringLiteral("\\1 "));
    return text;
}

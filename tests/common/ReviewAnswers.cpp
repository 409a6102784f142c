/*
 * Polls every 20 ms for a visible modal frmBestellungPruefen dialog and hands each new one once to
 * the action. The QPointer in m_last clears when that dialog is deleted.
 */
#include "ReviewAnswers.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QtTest>

ReviewAnswers::ReviewAnswers(std::function<void(QDialog &)> act) : m_act(std::move(act))
{
    m_timer.setInterval(20);
    connect(&m_timer, &QTimer::timeout, this, &ReviewAnswers::look);
    m_timer.start();
}

void ReviewAnswers::look()
{
    auto *window = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    // Comparing with m_last keeps one open dialog from being answered again at every tick.
    if (!window || window == m_last || window->objectName() != QLatin1String("frmBestellungPruefen")
        || !window->isVisible())
        return;
    m_last = window;
    ++m_seen;
    m_act(*window);
}

void ReviewAnswers::confirm(QDialog &window)
{
    auto *ok = window.findChild<QPushButton *>(QStringLiteral("cmdOK"));
    QVERIFY(ok);
    QTest::mouseClick(ok, Qt::LeftButton);
}

void ReviewAnswers::cancel(QDialog &window)
{
    QTest::keyClick(&window, Qt::Key_Escape);
}

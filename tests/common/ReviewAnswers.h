#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class QDialog;

// While it lives, every review window "Bestellung prüfen" (frmBestellungPruefen)
// that opens is answered as a user would answer it: ACT gets the window,
// shown and waiting; by default "Senden"/"Exportieren" is clicked.
class ReviewAnswers : public QObject
{
public:
    explicit ReviewAnswers(std::function<void(QDialog &)> act = confirm);

    // Review windows answered so far.
    int seen() const { return m_seen; }

    static void confirm(QDialog &window); // clicks cmdOK
    static void cancel(QDialog &window);  // presses Esc

private:
    void look();

    std::function<void(QDialog &)> m_act;
    QTimer m_timer;
    QPointer<QDialog> m_last;
    int m_seen = 0;
};

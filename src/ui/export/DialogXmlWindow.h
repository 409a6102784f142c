#pragma once

#include "core/app/Failure.h"

#include <QWidget>

class AppContext;
class QLabel;

// The wait window of the web shop transfer: shown while the order travels to
// the shop, closed when the shop has answered. It has no title bar and no
// buttons; F1 opens its help topic.
class DialogXmlWindow : public QWidget
{
    Q_OBJECT
public:
    // ADDRESS is the shop's order import page shown after "Zieladresse: ".
    // Writes the event log entry "XML Dialog gestartet".
    DialogXmlWindow(AppContext &context, const QString &address, QWidget *parent = nullptr);

    // The failure of the database that kept the log entry out; then the
    // window is not to be shown.
    const Outcome &logged() const { return m_logged; }

private:
    QLabel *m_logo;
    QLabel *m_transferText;
    QLabel *m_waitText;
    QLabel *m_target;
    Outcome m_logged;
};

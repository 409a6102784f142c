#pragma once

#include "core/export/OrderJournal.h"

#include <QDialog>

#include <functional>

class AppContext;
class QPushButton;
class QTableWidget;

// "Bestellungen": the order journal, newest first (date, computer,
// Import-Nr., lines, Pakete, targets, outcome, code). Choosing an order
// shows its lines as sent; "Noch einmal bestellen" places the same lines
// again (a standing order) through ORDERAGAIN, which shows the review
// window and asks about earlier orders like any export.
class OrdersWindow : public QDialog
{
    Q_OBJECT
public:
    OrdersWindow(AppContext &context, std::function<void(qint64)> orderAgain, QWidget *parent = nullptr);

    // Reads the journal again.
    void reload();
    QTableWidget *orders() const { return m_orders; }
    QTableWidget *lines() const { return m_lines; }

private:
    void showLines();

    AppContext &m_context;
    std::function<void(qint64)> m_orderAgain;
    QList<OrderJournal::OrderSummary> m_list;
    QTableWidget *m_orders;
    QTableWidget *m_lines;
    QPushButton *m_again;
};

#pragma once

#include "core/export/OrderReview.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QDialog>

class AppContext;
class QLabel;
class QPushButton;
class QTableView;

// The lines of an order as the review table shows them: Artikel-Nr.,
// Bezeichnung, Import-Nr., gescannt, Pakete (editable, 0 to 9999) and the
// line's mark. Marked lines have a coloured background.
class OrderReviewModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Article, Designation, Batch, Scanned, Packages, Mark, ColumnCount };

    explicit OrderReviewModel(OrderReview &review, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Pakete takes a whole number from 0 to 9999. Anything else is refused
    // and said in the cell ("höchstens 9999", "nur ganze Zahlen", "nicht
    // unter 0") until the next number is taken; the line keeps its packages.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    // Why the last text typed into the line's Pakete was refused; "" when none.
    QString refusal(int row) const { return m_refused.value(row); }
    // NAME for the lines of ARTICLE, as a lookup gave it.
    void setDesignation(const QString &article, const QString &name);

private:
    OrderReview &m_review;
    QStringList m_marks; // per line, worked out once
    QHash<int, QString> m_refused; // by line: why the text typed last was refused
    QHash<int, QString> m_refusedText; // by line: that text
};

// "Bestellung prüfen": what the run will order, before any target runs. Above
// the table the selection ("N Positionen aus M Importen (Import-Nr. …)"), the
// targets ticked and the earlier shop orders of its batches; below it what
// will be ordered. "Exportieren" ("Senden" when the shop is ticked) takes
// the quantities into the review; "Abbrechen" and Esc leave it as it was.
// Enter in the table never confirms the order. With CONTEXT and article
// lookups switched on, the articles without a name are looked up at the
// shop meanwhile and named as the answers come.
class OrderReviewWindow : public QDialog
{
    Q_OBJECT
public:
    OrderReviewWindow(OrderReview &review, QWidget *parent = nullptr, AppContext *context = nullptr);

    // "Senden"/"Exportieren": takes the quantities and closes; with every
    // line at 0 Pakete it says there is nothing to order and stays open.
    void confirm();

    QTableView *table() const { return m_table; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void updateTotal();

    OrderReview &m_review;
    AppContext *m_context;
    OrderReview m_edited;
    OrderReviewModel *m_model;
    QTableView *m_table;
    QLabel *m_total;
    QLabel *m_textHint;
    QPushButton *m_ok;
};

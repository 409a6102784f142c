/*
 * Shows the clicked position's article number and fills the other labels from a lookup at the shop
 * that blocks until it is answered. ItemClick resets the labels and checks the internet switch. It
 * then asks the shop under a wait cursor and stores the '|'-separated answer in ArticleCache.
 * showFields then sets the label texts and gives one pack label the mark colour, chosen by field
 * 7.
 */
#include "ui/browser/ArticlePanel.h"

#include "core/app/AppContext.h"
#include "ui/shell/CommonServices.h"
#include "core/app/Dialogs.h"
#include "core/shop/ArticleCache.h"
#include "core/shop/ShopClient.h"
#include "ui/shell/FailureReport.h"

#include <QApplication>
#include <QColor>
#include <QLabel>
#include <QPalette>

namespace {

// Background for the pack label named by field 7 of the answer.
const QColor markColour(255, 128, 0);

// Keeps the wait cursor up while the shop is asked, whatever way the lookup ends.
class WaitCursor
{
public:
    // The destructor restores the cursor on every way out of the scope that holds it, early
    // returns included.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

} // namespace

ArticlePanel::ArticlePanel(QWidget &window, const Controls &controls, AppContext &context)
    : QObject(&window), m_window(window), m_controls(controls), m_context(context)
{
    // Keeps room for a designation that wraps to two lines, so the frame's layout does not jump.
    m_controls.designationLabel->setMinimumHeight(2 * m_controls.designationLabel->fontMetrics().lineSpacing());
    // Scanned article numbers and shop answers are shown as they are, never as markup.
    for (QLabel *label : {m_controls.articleNumberLabel, m_controls.designationLabel, m_controls.dimensionsLabel,
                          m_controls.materialLabel, m_controls.singleQuantityLabel, m_controls.smallPackLabel,
                          m_controls.largePackLabel})
        label->setTextFormat(Qt::PlainText);
    // Without autofill the label would not paint its palette's Window colour, and the marking
    // would stay invisible.
    for (QLabel *label : {m_controls.singleQuantityLabel, m_controls.smallPackLabel, m_controls.largePackLabel}) {
        label->setAutoFillBackground(true);
        label->clear();
        setBackground(label, false);
    }
}

void ArticlePanel::setBackground(QLabel *label, bool marked)
{
    QPalette palette = label->palette();
    // An unmarked label uses the application's Button colour, not a colour of its own.
    palette.setColor(QPalette::Window, marked ? markColour : QApplication::palette().color(QPalette::Button));
    label->setPalette(palette);
}

void ArticlePanel::ItemClick(const QString &articleNumber)
{
    m_controls.articleNumberLabel->setText(articleNumber);
    for (QLabel *label : {m_controls.designationLabel, m_controls.materialLabel, m_controls.dimensionsLabel})
        label->setText(QStringLiteral("-"));
    for (QLabel *label : {m_controls.singleQuantityLabel, m_controls.smallPackLabel, m_controls.largePackLabel}) {
        label->clear();
        setBackground(label, false);
    }

    if (!m_context.switches.InternetFixOn) {
        m_controls.designationLabel->setText(
            QStringLiteral("Internetabfrage deaktiviert (siehe Grundeinstellungen > (4) Sonstiges)"));
        return;
    }

    // Quotes and percent signs never reach the shop; the panel still shows them.
    QString value = m_controls.articleNumberLabel->text();
    value.remove(QLatin1Char('\''));
    value.remove(QLatin1Char('%'));

    ShopResult result;
    {
        WaitCursor wait;
        // Repaints before the blocking request, so the cleared labels are visible while the shop
        // is asked.
        m_window.repaint();
        const ShopReply reply = ShopClient(m_context, &m_window).Ask(QStringLiteral("GetArticle"), value);
        if (reply)
            result = reply.value();
        else
            ReportShopFailure(m_context, &m_window, reply.failure(),
                              QStringLiteral("Die Artikeldaten konnten nicht abgefragt werden."));
    }

    // Any answer that is not text shows "nicht gefunden". After a reported failure, result is
    // still the default-constructed value.
    if (!result.isText()) {
        m_controls.designationLabel->setText(QStringLiteral("nicht gefunden"));
        return;
    }
    const QStringList fields = result.text().split(QLatin1Char('|'));
    // The cache key is the article number as clicked, with its quotes and percent signs still in
    // it.
    ArticleCache::Remember(m_context, articleNumber, fields);
    showFields(fields);
}

void ArticlePanel::showFields(const QStringList &fields)
{
    // A one-field answer changes nothing; shorter answers than the full eight
    // fields fill only the labels whose fields are there.
    if (fields.size() < 2)
        return;
    const auto field = [&fields](int index) { return fields.value(index); };
    const auto has = [&fields](int index) { return index < fields.size(); };

    m_controls.designationLabel->setText(field(0));
    m_controls.dimensionsLabel->setText(field(1));
    if (has(2))
        m_controls.materialLabel->setText(field(2));

    const QString kind = field(3);
    // "E" fills all three quantity labels, "G" fills single and large pack, and "S" fills only
    // single. Any other kind fills none.
    const bool single = kind == QLatin1String("S") || kind == QLatin1String("G") || kind == QLatin1String("E");
    const bool middle = kind == QLatin1String("E");
    const bool large = kind == QLatin1String("G") || kind == QLatin1String("E");
    if (single && has(4))
        m_controls.singleQuantityLabel->setText(QStringLiteral(" S= ") + field(4) + QStringLiteral(" St."));
    if (middle && has(5))
        m_controls.smallPackLabel->setText(QStringLiteral(" KP= ") + field(5) + QStringLiteral(" St."));
    if (large && has(6))
        m_controls.largePackLabel->setText(QStringLiteral(" GP= ") + field(6) + QStringLiteral(" St."));

    // fields.value() returns an empty string past the end, so a short answer marks no label.
    const QString marked = field(7);
    if (marked == QLatin1String("S"))
        setBackground(m_controls.singleQuantityLabel, true);
    else if (marked == QLatin1String("K"))
        setBackground(m_controls.smallPackLabel, true);
    else if (marked == QLatin1String("G"))
        setBackground(m_controls.largePackLabel, true);
}

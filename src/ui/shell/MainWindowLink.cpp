/*
 * Keeps one process-wide table from each context to the link that attached to it last. Lookups
 * give null for a context that no link answers for.
 */
#include "shell/MainWindowLink.h"

#include <QHash>

namespace {

QHash<const AppContext *, MainWindowLink *> &links()
{
    static QHash<const AppContext *, MainWindowLink *> all;
    return all;
}

} // namespace

MainWindowLink *MainWindowLink::of(const AppContext &context)
{
    return links().value(&context);
}

QWidget *MainWindowLink::windowOf(const AppContext &context)
{
    MainWindowLink *link = of(context);
    return link ? link->widget() : nullptr;
}

void MainWindowLink::attachTo(const AppContext &context)
{
    m_context = &context;
    links().insert(&context, this);
}

MainWindowLink::~MainWindowLink()
{
    // A later link for the same context may have replaced this one, and that newer entry must
    // stay.
    if (m_context && links().value(m_context) == this)
        links().remove(m_context);
}

#pragma once

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

class AppContext;
class QNetworkReply;

// Looks articles up at the shop in the background, one after the other,
// without waiting for an answer anywhere: the windows go on as they are.
// Each article the shop knows goes into the article cache and is announced
// with its name. Whatever fails (no network, a shop that does not answer,
// a database that cannot store) is dropped silently: the names are a help,
// and the next lookup tries again.
class ArticleLookup : public QObject
{
    Q_OBJECT
public:
    ArticleLookup(AppContext &context, QStringList articles, QObject *parent = nullptr);
    ~ArticleLookup() override;

    // Starts with the first article; does nothing once started.
    void start();

    // How long one answer may take (30 s).
    std::chrono::milliseconds timeout{30000};

Q_SIGNALS:
    void found(const QString &article, const QString &name);
    void finished();

private:
    void next();
    void answered();

    AppContext &m_context;
    QStringList m_articles;
    qsizetype m_next = 0;
    bool m_started = false;
    QNetworkAccessManager m_network;
    QPointer<QNetworkReply> m_reply;
    QString m_current;
    QTimer m_timer;
};

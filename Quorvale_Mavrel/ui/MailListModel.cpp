#include "ui/MailListModel.h"

#include "session/Session.h"

#include <QFont>
#include <QTextDocument>

MailListModel::MailListModel(Session &session, QObject *parent) : QAbstractListModel(parent), m_session(session)
{
    connect(&m_session, &Session::mailsChanged, this, &MailListModel::reload);
    connect(&m_session, &Session::searchResultsChanged, this, &MailListModel::reload);
    m_mails = m_session.searchResults().value_or(m_session.mails());
}

int MailListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_mails.size());
}

QVariant MailListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_mails.size())
        return {};
    const MailSummary &mail = m_mails.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return mail.subject.isEmpty() ? QStringLiteral("(geen onderwerp)") : mail.subject;
    case Qt::ToolTipRole:
        return Qt::convertFromPlainText(mail.sender(), Qt::WhiteSpaceNormal);
    case Qt::AccessibleTextRole:
        return mail.sender() + QStringLiteral(", ") + mail.subject;
    case Qt::FontRole:
        if (mail.unread) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    case IdRole:
        return QVariant::fromValue(mail.id);
    case UnreadRole:
        return mail.unread;
    default:
        return {};
    }
}

int MailListModel::row(const Id &id) const
{
    for (qsizetype i = 0; i < m_mails.size(); ++i)
        if (m_mails.at(i).id == id)
            return int(i);
    return -1;
}

void MailListModel::reload()
{
    QList<MailSummary> mails = m_session.searchResults().value_or(m_session.mails());
    if (mails == m_mails)
        return;
    beginResetModel();
    m_mails = std::move(mails);
    endResetModel();
}

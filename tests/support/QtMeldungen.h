#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <mutex>

namespace testutil {

// Qt's messages while it lives (those the program would write to standard
// error), collected instead of shown: the PostgreSQL driver writes "Unable
// to free statement" when a statement is freed inside a transaction that
// failed or on a connection that is gone.
class QtMeldungen {
public:
    QtMeldungen()
    {
        {
            const std::lock_guard<std::mutex> sperre(mutex());
            gesammelt().clear();
        }
        m_vorher = qInstallMessageHandler(&QtMeldungen::sammeln);
    }
    ~QtMeldungen() { qInstallMessageHandler(m_vorher); }
    QtMeldungen(const QtMeldungen&) = delete;
    QtMeldungen& operator=(const QtMeldungen&) = delete;
    QStringList liste() const
    {
        const std::lock_guard<std::mutex> sperre(mutex());
        return gesammelt();
    }

private:
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    static QStringList& gesammelt()
    {
        static QStringList l;
        return l;
    }
    static void sammeln(QtMsgType, const QMessageLogContext&, const QString& text)
    {
        const std::lock_guard<std::mutex> sperre(mutex());
        gesammelt() << text;
    }
    QtMessageHandler m_vorher = nullptr;
};

} // namespace testutil

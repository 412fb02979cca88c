#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;

// One running Vevez per home folder. The first process listens on a local socket whose
// name comes from its home folder; a later start with the same home hands its file
// arguments over that socket and ends, and the running one brings itself to the front.

namespace vevez {

class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(const QString& homeFolder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket name for a home folder: stable, and different for different homes.
    static QString ServerName(const QString& homeFolder);

    // Tries to reach a running instance and hand it the files (possibly none). True
    // when the running one acknowledged them: this process should then end.
    bool handOver(const QStringList& files, int timeoutMs = 3000) const;

    // Starts listening; a socket left behind by a crashed instance is removed first.
    bool listen();
    QString serverName() const { return mName; }

signals:
    // A later start asked to be brought to the front and to open these files.
    void activationRequested(const QStringList& files);

private:
    void readRequest();

    QString mName;
    QLocalServer* mServer = nullptr;
};

} // namespace vevez

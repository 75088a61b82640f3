#pragma once

#include "khelper.h"

// A helper that locates its target like KHelper and keeps the names of a signal, a slot and a
// receiver. It connects nothing: the texts are there for subclasses that do.
class TESSARO_EXPORT KSignalConnector : public KHelper {
    Q_OBJECT
    Q_PROPERTY(QString signal READ signal WRITE setSignal)
    Q_PROPERTY(QString slot READ slot WRITE setSlot)
    Q_PROPERTY(QString receiver READ receiver WRITE setReceiver)

public:
    explicit KSignalConnector(QObject *parent = nullptr);

    QString signal() const;
    void setSignal(const QString &signal);
    QString slot() const;
    void setSlot(const QString &slot);
    QString receiver() const;
    void setReceiver(const QString &receiver);
};

/*
 * Holds the state behind KHelper and its subclasses; target and root are weak pointers, null once
 * their object is destroyed.
 */
#pragma once

#include "khelper.h"

#include <QtCore/QPointer>

class TESSARO_AUTOTEST_EXPORT KHelperPrivate {
    Q_DECLARE_PUBLIC(KHelper)

public:
    /* Virtual because ~KHelper() deletes the subclasses' data through this type. */
    virtual ~KHelperPrivate();

    bool doExecute();
    QObject *viewObject() const;

    QString targetPath;
    QPointer<QObject> target;
    QPointer<QObject> root;
    KHelper *q_ptr = nullptr;
};

class KFindChildPrivate : public KHelperPrivate {
public:
    QString ownTargetPath;
};

class KSignalConnectorPrivate : public KHelperPrivate {
public:
    QString signal;
    QString slot;
    QString receiver;
};

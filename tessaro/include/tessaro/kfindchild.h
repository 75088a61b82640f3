#pragma once

#include "khelper.h"

// A helper that follows its own path ("a/b", "a\b" or "./a / b" alike) one object name at a
// time, each the first object of that name below the previous one.
class TESSARO_EXPORT KFindChild : public KHelper {
    Q_OBJECT
    Q_PROPERTY(QString targetPath READ targetPath WRITE setTargetPath)

public:
    explicit KFindChild(QObject *parent = nullptr);

    // Its own path, which hides KHelper's for the property system; cleaned in place by a run.
    QString targetPath() const;
    void setTargetPath(const QString &path);

protected:
    bool doExecute() override;
};

#pragma once

#include "tessaro_global.h"

#include <QtCore/QObject>
#include <QtCore/QString>

class KHelperPrivate;

// A short-lived object of a description's "uihelper" section: made after the tree is built,
// it finds an object below its root by a path of object names; nested helpers then run below
// what it found. The loader deletes it as soon as it and its nested helpers have run.
class TESSARO_EXPORT KHelper : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString targetPath READ targetPath WRITE setTargetPath)

public:
    explicit KHelper(QObject *parent = nullptr);
    ~KHelper() override;

    // Runs the helper; true when it found its target.
    bool execute();

    QString targetPath() const;
    void setTargetPath(const QString &path);
    void setRootObject(QObject *root);
    // The object the last run found; null when none, or when it was destroyed since.
    QObject *targetObject() const;
    // The root when it is a widget, the view of a KWidget root, else null.
    QObject *viewObject() const;

protected:
    KHelper(KHelperPrivate &dd, QObject *parent);
    // Follows the target path from the root (KUtility::findObjectByPath).
    virtual bool doExecute();

    KHelperPrivate *kd_ptr;

private:
    Q_DECLARE_PRIVATE_D(kd_ptr, KHelper)
    Q_DISABLE_COPY(KHelper)
};

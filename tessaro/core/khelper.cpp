/*
 * Looks objects up by path below a root object and keeps the settings of the helpers built on
 * that. Call setRootObject() and setTargetPath() first; execute() then runs doExecute(), which
 * leaves its result for targetObject(). KFindChild brings its own path and its own lookup. The
 * private data hangs on the one kd_ptr, set by the constructor that takes a KHelperPrivate, and
 * the subclasses cast it back to their own type.
 */
#include "khelper.h"
#include "khelper_p.h"

#include "kfindchild.h"
#include "kmethodinvoker.h"
#include "ksignalconnector.h"
#include "kutility.h"
#include "kwidget.h"

#include <QtWidgets/QGraphicsView>

KHelperPrivate::~KHelperPrivate() = default;

bool KHelperPrivate::doExecute()
{
    // The result is stored even when nothing is found, so a target from an earlier run does not
    // survive a failed one.
    target = KUtility::findObjectByPath(root.data(), targetPath);
    return !target.isNull();
}

QObject *KHelperPrivate::viewObject() const
{
    QObject *from = root.data();
    if (!from)
        return nullptr;
    // A QWidget root is its own view; a KWidget root is asked for its view, and other roots have
    // none.
    if (from->isWidgetType())
        return from;
    if (const KWidget *widget = qobject_cast<const KWidget *>(from))
        return widget->view();
    return nullptr;
}

KHelper::KHelper(QObject *parent)
    : KHelper(*new KHelperPrivate, parent)
{
}

// Takes ownership of dd, which must come from new because the destructor deletes it.
KHelper::KHelper(KHelperPrivate &dd, QObject *parent)
    : QObject(parent)
    , kd_ptr(&dd)
{
    kd_ptr->q_ptr = this;
}

KHelper::~KHelper()
{
    delete kd_ptr;
}

bool KHelper::execute()
{
    return doExecute();
}

bool KHelper::doExecute()
{
    Q_D(KHelper);
    return d->doExecute();
}

QString KHelper::targetPath() const
{
    Q_D(const KHelper);
    return d->targetPath;
}

void KHelper::setTargetPath(const QString &path)
{
    Q_D(KHelper);
    d->targetPath = path;
}

void KHelper::setRootObject(QObject *root)
{
    Q_D(KHelper);
    d->root = root;
}

QObject *KHelper::targetObject() const
{
    Q_D(const KHelper);
    return d->target.data();
}

QObject *KHelper::viewObject() const
{
    Q_D(const KHelper);
    return d->viewObject();
}

// --- KFindChild

KFindChild::KFindChild(QObject *parent)
    : KHelper(*new KFindChildPrivate, parent)
{
}

QString KFindChild::targetPath() const
{
    return static_cast<const KFindChildPrivate *>(kd_ptr)->ownTargetPath;
}

void KFindChild::setTargetPath(const QString &path)
{
    static_cast<KFindChildPrivate *>(kd_ptr)->ownTargetPath = path;
}

bool KFindChild::doExecute()
{
    auto *d = static_cast<KFindChildPrivate *>(kd_ptr);
    if (d->ownTargetPath.isEmpty() || d->root.isNull())
        return false;
    // A reference, so the cleaned text is written back and targetPath() returns it from then on:
    // "./a b\c" becomes "ab/c".
    QString &path = d->ownTargetPath;
    path.remove(QStringLiteral("./"));
    path.remove(QStringLiteral(".\\"));
    path.remove(QLatin1Char(' '));
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QObject *current = d->root.data();
    for (const QString &part : path.split(QLatin1Char('/'))) {
        if (!current)
            break;
        // Each part is searched from the object the previous one gave; a miss ends the walk and
        // leaves the target null.
        current = KUtility::findObject(current, part);
    }
    d->target = current;
    return current != nullptr;
}

// --- KSignalConnector

KSignalConnector::KSignalConnector(QObject *parent)
    : KHelper(*new KSignalConnectorPrivate, parent)
{
}

QString KSignalConnector::signal() const
{
    return static_cast<const KSignalConnectorPrivate *>(kd_ptr)->signal;
}

void KSignalConnector::setSignal(const QString &signal)
{
    static_cast<KSignalConnectorPrivate *>(kd_ptr)->signal = signal;
}

QString KSignalConnector::slot() const
{
    return static_cast<const KSignalConnectorPrivate *>(kd_ptr)->slot;
}

void KSignalConnector::setSlot(const QString &slot)
{
    static_cast<KSignalConnectorPrivate *>(kd_ptr)->slot = slot;
}

QString KSignalConnector::receiver() const
{
    return static_cast<const KSignalConnectorPrivate *>(kd_ptr)->receiver;
}

void KSignalConnector::setReceiver(const QString &receiver)
{
    static_cast<KSignalConnectorPrivate *>(kd_ptr)->receiver = receiver;
}

// --- KMethodInvoker

KMethodInvoker::KMethodInvoker(QObject *parent)
    : KHelper(parent)
{
}

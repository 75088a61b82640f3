#include "kcreator_p.h"

#include "kwidget.h"
#include "kwindow.h"

#include <QtCore/QHash>

namespace {

template <class CreatorBase> using Registry = QHash<QLatin1String, CreatorBase *>;

// Each table is made on its first registration (thread-safe) and destroyed at unload after
// the library's own creators, which were registered after it was built, have left it.
// Creators of another module that outlive the table find it gone and skip the removal.
Q_GLOBAL_STATIC(Registry<KWidgetCreatorBase>, widgetRegistry)
Q_GLOBAL_STATIC(Registry<KWindowCreatorBase>, windowRegistry)
Q_GLOBAL_STATIC(Registry<KHelperCreatorBase>, helperRegistry)

template <class CreatorBase, class Holder>
void enter(Holder &holder, QLatin1String name, CreatorBase *creator)
{
    if (Registry<CreatorBase> *table = holder())
        table->insert(name, creator);
}

template <class CreatorBase, class Holder>
void leave(Holder &holder, QLatin1String name, CreatorBase *creator)
{
    if (holder.isDestroyed())
        return;
    Registry<CreatorBase> *table = holder();
    const auto it = table->constFind(name);
    // Another creator may have replaced this one under the same name; its entry stays.
    if (it != table->constEnd() && it.value() == creator)
        table->erase(it);
}

template <class CreatorBase, class Holder> CreatorBase *find(Holder &holder, const char *className)
{
    if (!className || !holder.exists() || holder.isDestroyed())
        return nullptr;
    return holder()->value(QLatin1String(className), nullptr);
}

} // namespace

KWidgetCreatorBase::KWidgetCreatorBase(const char *className)
    : m_className(className)
{
    enter(widgetRegistry, m_className, this);
}

KWidgetCreatorBase::~KWidgetCreatorBase()
{
    leave(widgetRegistry, m_className, this);
}

KWindowCreatorBase::KWindowCreatorBase(const char *className)
    : m_className(className)
{
    enter(windowRegistry, m_className, this);
}

KWindowCreatorBase::~KWindowCreatorBase()
{
    leave(windowRegistry, m_className, this);
}

KHelperCreatorBase::KHelperCreatorBase(const char *className)
    : m_className(className)
{
    enter(helperRegistry, m_className, this);
}

KHelperCreatorBase::~KHelperCreatorBase()
{
    leave(helperRegistry, m_className, this);
}

KWidget *createWidgetByName(const char *className, KWidget *parent)
{
    KWidgetCreatorBase *creator = find<KWidgetCreatorBase>(widgetRegistry, className);
    return creator ? creator->create(parent) : nullptr;
}

KWindow *createWindowByName(const char *className, QWidget *parent)
{
    KWindowCreatorBase *creator = find<KWindowCreatorBase>(windowRegistry, className);
    return creator ? creator->create(parent) : nullptr;
}

KHelper *createHelperByName(const char *className, QObject *parent)
{
    KHelperCreatorBase *creator = find<KHelperCreatorBase>(helperRegistry, className);
    return creator ? creator->create(parent) : nullptr;
}

const QMetaObject *metaObjectByName(const char *className)
{
    if (KWidgetCreatorBase *creator = find<KWidgetCreatorBase>(widgetRegistry, className))
        return creator->metaObject();
    if (KWindowCreatorBase *creator = find<KWindowCreatorBase>(windowRegistry, className))
        return creator->metaObject();
    return nullptr;
}
